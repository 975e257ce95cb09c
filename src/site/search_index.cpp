#include "site/search_index.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "site/html.h"
#include "site/page_file.h"
#include "site/site_paths.h"

namespace kelt {
namespace {

// A function of the index; its name in lower case, the order of the
// search, stands in one string of all keys (a string each would take more
// than the names themselves on a large tree), and its first 8 bytes as a
// number, which orders most pairs without reading the keys.
struct Entry {
  uint64_t prefix;
  size_t key_at;
  uint32_t key_size;
  uint32_t source;  // index into the records
  const SiteFunction* f;
};

class Keys {
 public:
  void reserve(size_t bytes) { text_.reserve(bytes); }
  Entry add(const SiteFunction& f, uint32_t source) {
    Entry e{0, text_.size(), static_cast<uint32_t>(f.name.size()), source, &f};
    for (char c : f.name) text_ += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    // the bytes in the order a string compares them, a shorter key padded
    // with zeros (no name holds a zero byte)
    for (size_t i = 0; i < sizeof e.prefix; ++i) {
      auto byte = i < e.key_size ? static_cast<unsigned char>(text_[e.key_at + i]) : 0u;
      e.prefix = e.prefix << 8 | byte;
    }
    return e;
  }
  std::string_view of(const Entry& e) const {
    return std::string_view(text_).substr(e.key_at, e.key_size);
  }
  bool before(const Entry& a, const Entry& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    std::string_view ka = of(a);
    std::string_view kb = of(b);
    return ka != kb               ? ka < kb
           : a.source != b.source ? a.source < b.source
                                  : a.f->line < b.f->line;
  }

 private:
  std::string text_;
};

std::string piece_name(const std::string& dir, size_t n) {
  return dir + "/search-" + std::to_string(n) + ".js";
}

// One piece: the pages it names, then its rows "name TAB page TAB anchor TAB
// line", one string that the page's script searches as it stands.
class Piece {
 public:
  void add(const Entry& e, const std::vector<SourceRecord>& records) {
    auto [it, fresh] = page_at_.try_emplace(e.source, static_cast<uint32_t>(page_at_.size()));
    if (fresh) {
      pages_ += pages_.empty() ? "\"" : ",\"";
      put_js_string(pages_, url_path(records[e.source].page));
      pages_ += '"';
    }
    // the anchor of most functions is their name: it is left out then
    std::string anchor = e.f->anchor == e.f->name ? std::string() : e.f->anchor;
    put_js_string(rows_, e.f->name + '\t' + std::to_string(it->second) + '\t' + anchor + '\t' +
                             std::to_string(e.f->line) + '\n');
  }
  size_t size() const { return pages_.size() + rows_.size(); }
  // Writes the piece as script n; false, with errno set, on failure.
  bool write(const SiteState& st, const std::string& file, size_t n, size_t& bytes) const {
    std::string js =
        "kelt_search_piece(" + std::to_string(n) + ", [" + pages_ + "], \"" + rows_ + "\");\n";
    bytes = js.size();
    return write_if_changed(st, file, js);
  }

 private:
  std::unordered_map<uint32_t, uint32_t> page_at_;
  std::string pages_;
  std::string rows_;
};

void put_range(std::string& table, std::string_view first, std::string_view last,
               size_t bytes) {
  table += table.empty() ? "[\"" : ",\n[\"";
  put_js_string(table, first);
  table += "\",\"";
  put_js_string(table, last);
  table += "\"," + std::to_string(bytes) + "]";
}

}  // namespace

bool write_search_index(const SiteState& st, const std::string& dir,
                        const std::vector<SourceRecord>& records) {
  // made at their full size at once: grown, they would take up to twice
  size_t count = 0;
  size_t key_bytes = 0;
  for (const SourceRecord& r : records) {
    count += r.functions.size();
    for (const SiteFunction& f : r.functions) key_bytes += f.name.size();
  }
  std::vector<Entry> entries;
  entries.reserve(count);
  Keys keys;
  keys.reserve(key_bytes);
  for (uint32_t s = 0; s < records.size(); ++s) {
    for (const SiteFunction& f : records[s].functions) entries.push_back(keys.add(f, s));
  }
  std::sort(entries.begin(), entries.end(),
            [&keys](const Entry& a, const Entry& b) { return keys.before(a, b); });
  std::string table;
  size_t n = 0;
  for (size_t i = 0; i < entries.size();) {
    Piece piece;
    size_t first = i;
    while (i < entries.size() && (i == first || piece.size() < kPieceBytes))
      piece.add(entries[i++], records);
    size_t bytes = 0;
    if (!piece.write(st, piece_name(dir, n), n, bytes)) return false;
    put_range(table, keys.of(entries[first]), keys.of(entries[i - 1]), bytes);
    ++n;
  }
  // the pieces of an earlier, larger index
  for (size_t k = n; ::unlink(piece_name(dir, k).c_str()) == 0; ++k) {
  }
  return write_if_changed(st, dir + "/search.js", "kelt_search_table([" + table + "]);\n");
}

}  // namespace kelt
