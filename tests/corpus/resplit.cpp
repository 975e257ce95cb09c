/*
 * Cuts a work file into its length-prefixed records, finds each run of a text record and its
 * continuations, and rewrites that run in place with the same bytes divided differently. Every run
 * keeps its total size, so the record list taken once at the start stays valid for the runs after
 * it.
 */
#include "corpus/resplit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelt::test {
namespace {

constexpr size_t kHeader = 3;
constexpr size_t kTextMax = 1997;
constexpr unsigned char kText = 1;
constexpr unsigned char kTextMore = 4;
// how far every boundary moves, at most
constexpr size_t kShift = 700;

struct Record {
  size_t at;
  size_t len;  // header included
  unsigned char type;
};

std::vector<Record> records_of(const std::string& w) {
  std::vector<Record> out;
  for (size_t at = 0; at + kHeader <= w.size();) {
    // The length is stored low byte first and counts the header, so 04 00 is a record with one
    // byte of payload.
    size_t len = static_cast<unsigned char>(w[at]) | static_cast<unsigned char>(w[at + 1]) << 8;
    // A length below the header's would stall or misalign the walk; the list ends before such a
    // record or a truncated one.
    if (len < kHeader || at + len > w.size()) break;
    out.push_back({at, len, static_cast<unsigned char>(w[at + 2])});
    at += len;
  }
  return out;
}

bool inside_character(const std::string& text, size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// Rewrites the records [first, last) of one text with every boundary moved
// by the same shift towards its start, in the bytes they held; false when
// that cannot be.
bool move_boundaries(std::string& w, const std::vector<Record>& r, size_t first, size_t last) {
  std::string text;
  for (size_t i = first; i < last; ++i) text += w.substr(r[i].at + kHeader, r[i].len - kHeader);
  size_t head = r[first].len - kHeader;
  size_t tail = r[last - 1].len - kHeader;
  // The first record keeps at least one byte and the last stays within kTextMax: payloads of 1997
  // and 100 become 1297 and 800.
  size_t shift = std::min({kShift, head - 1, kTextMax - tail});
  if (shift == 0) return false;
  std::string span;
  size_t from = 0;
  for (size_t i = first; i < last; ++i) {
    size_t n = r[i].len - kHeader - (i == first ? shift : 0) + (i + 1 == last ? shift : 0);
    if (inside_character(text, from + n)) return false;
    span += static_cast<char>((n + kHeader) & 0xFF);
    span += static_cast<char>((n + kHeader) >> 8);
    span += static_cast<char>(r[i].type);
    span += text.substr(from, n);
    from += n;
  }
  w.replace(r[first].at, span.size(), span);
  return true;
}

}  // namespace

std::optional<std::string> resplit_texts(const std::string& workfile) {
  std::string w = workfile;
  std::vector<Record> r = records_of(w);
  bool moved = false;
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i].type != kText) continue;
    size_t last = i + 1;
    while (last < r.size() && r[last].type == kTextMore) ++last;
    if (last - i < 2) continue;
    // One text that cannot be moved discards the whole result, earlier moves included.
    if (!move_boundaries(w, r, i, last)) return std::nullopt;
    moved = true;
    i = last - 1;
  }
  if (!moved) return std::nullopt;
  return w;
}

}  // namespace kelt::test
