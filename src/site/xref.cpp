#include "site/xref.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "site/html.h"
#include "site/page_file.h"
#include "site/site_paths.h"

namespace kelt {
namespace {

// Whether the regular file at path holds exactly bytes.
bool holds(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  std::string have(bytes.size() + 1, '\0');
  size_t got = 0;
  for (ssize_t n; got < have.size() && (n = ::read(fd, have.data() + got, have.size() - got)) > 0;)
    got += static_cast<size_t>(n);
  ::close(fd);
  return got == bytes.size() && have.compare(0, got, bytes) == 0;
}

std::string dir_of(const std::string& rel) {
  size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

// The lines of a source's names file: one per function, then the names
// outside; empty when the file is not there or not of these functions.
std::vector<std::string> read_uses(const std::string& dir, const SourceRecord& r) {
  std::vector<std::string> lines;
  std::ifstream in(dir + '/' + uses_file_of(r.page), std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  if (lines.size() != r.functions.size() + 1) lines.clear();
  return lines;
}

template <class F>
void each_name(std::string_view line, F take) {
  for (size_t at = 0, end; at < line.size(); at = end + 1) {
    end = std::min(line.find(' ', at), line.size());
    if (end > at) take(line.substr(at, end - at));
  }
}

struct Def {
  uint32_t source;  // index into the records
  uint32_t fn;      // into its functions
};

void put_string(std::string& out, std::string_view text, bool first) {
  out += first ? "\"" : ",\"";
  put_js_string(out, text);
  out += '"';
}

// The pages a piece names, numbered as they are first named, by their path
// from the site's root.
class PieceWriter {
 public:
  PieceWriter(const std::vector<SourceRecord>& records, const std::vector<Def>& defs)
      : records_(records), defs_(defs) {}
  // A definition: [page, "anchor", line].
  void def(std::string& out, uint32_t d, bool first) {
    const SiteFunction& f = function(d, out, first);
    put_string(out, f.anchor, true);
    out += ',' + std::to_string(f.line) + ']';
  }
  // A caller: [page, "anchor", "name"].
  void caller(std::string& out, uint32_t d, bool first) {
    const SiteFunction& f = function(d, out, first);
    put_string(out, f.anchor, true);
    put_string(out, f.name, false);
    out += ']';
  }
  std::string pages() const { return "[" + pages_ + "]"; }

 private:
  const SiteFunction& function(uint32_t d, std::string& out, bool first) {
    const Def& at = defs_[d];
    auto [it, fresh] = number_.try_emplace(at.source, static_cast<uint32_t>(number_.size()));
    if (fresh) put_string(pages_, url_path(records_[at.source].page), pages_.empty());
    out += first ? "[" : ",[";
    out += std::to_string(it->second) + ',';
    return records_[at.source].functions[at.fn];
  }
  const std::vector<SourceRecord>& records_;
  const std::vector<Def>& defs_;
  std::string pages_;
  std::unordered_map<uint32_t, uint32_t> number_;
};

class Xref {
 public:
  Xref(const SiteState& st, const std::string& dir, const std::vector<SourceRecord>& records)
      : st_(st), dir_(dir), records_(records) {
    for (uint32_t s = 0; s < records.size(); ++s) {
      first_.push_back(static_cast<uint32_t>(defs_.size()));
      dirs_.push_back(dir_of(records[s].rel));
      for (uint32_t f = 0; f < records[s].functions.size(); ++f) {
        by_name_[records[s].functions[f].name].push_back(static_cast<uint32_t>(defs_.size()));
        defs_.push_back({s, f});
      }
    }
  }

  // Who names whom: a pair per function and each definition its names
  // link to, sorted by the definition.
  void read_calls() {
    std::vector<uint32_t> to;
    for (uint32_t s = 0; s < records_.size(); ++s) {
      std::vector<std::string> lines = read_uses(dir_, records_[s]);
      for (uint32_t f = 0; f + 1 < lines.size(); ++f) {
        each_name(lines[f], [&](std::string_view name) {
          resolve(s, name, to);
          for (uint32_t d : to) calls_.push_back({d, first_[s] + f});
        });
      }
    }
    std::sort(calls_.begin(), calls_.end());
  }

  bool write_pieces(std::string& failed) {
    for (uint32_t s = 0; s < records_.size(); ++s) {
      const SourceRecord& r = records_[s];
      failed = dir_ + '/' + xref_piece_of(r.page);
      if (!make_dirs_for(dir_, xref_piece_of(r.page)) || !write_changed(st_, failed, piece(s)))
        return false;
    }
    return true;
  }

 private:
  // The definitions a name of source s links to.
  void resolve(uint32_t s, std::string_view name, std::vector<uint32_t>& to) const {
    to.clear();
    auto it = by_name_.find(name);
    if (it == by_name_.end()) return;
    for (uint32_t d : it->second) {
      if (defs_[d].source == s) to.push_back(d);
    }
    if (to.empty()) {
      for (uint32_t d : it->second) {
        if (dirs_[defs_[d].source] == dirs_[s]) to.push_back(d);
      }
    }
    if (to.empty()) to = it->second;
  }

  // The piece of source s's page: kelt_xref(pages, names, calls, callers,
  // outside): the pages it names, relative to it; each name of the page
  // that links, with its definitions [page, anchor, line]; per function the
  // names it calls, and its callers [page, anchor, name]; the names that
  // link outside the functions.
  std::string piece(uint32_t s) {
    std::vector<std::string> lines = read_uses(dir_, records_[s]);
    PieceWriter p(records_, defs_);
    std::map<std::string_view, std::vector<uint32_t>> names;
    std::vector<std::string> linked(lines.size());
    std::vector<uint32_t> to;
    for (size_t i = 0; i < lines.size(); ++i) {
      each_name(lines[i], [&](std::string_view name) {
        resolve(s, name, to);
        if (to.empty()) return;
        names.emplace(name, to);
        if (!linked[i].empty()) linked[i] += ' ';
        linked[i] += name;
      });
    }
    std::string js = "kelt_xref(";
    std::string body = "{";
    for (const auto& [name, defs] : names) {
      body += body.size() > 1 ? ",\n\"" : "\"";
      put_js_string(body, name);
      body += "\":[";
      for (uint32_t d : defs) p.def(body, d, d == defs.front());
      body += ']';
    }
    body += "},\n[";
    for (size_t f = 0; f + 1 < linked.size(); ++f) put_string(body, linked[f], f == 0);
    body += "],\n[";
    for (uint32_t f = 0; f < records_[s].functions.size(); ++f) {
      body += f == 0 ? "[" : ",\n[";
      uint32_t id = first_[s] + f;
      auto at = std::lower_bound(calls_.begin(), calls_.end(), std::pair<uint32_t, uint32_t>{id, 0});
      for (auto c = at; c != calls_.end() && c->first == id; ++c) p.caller(body, c->second, c == at);
      body += ']';
    }
    body += "],\n";
    put_string(body, linked.empty() ? std::string() : linked.back(), true);
    js += p.pages() + ",\n" + body + ");\n";
    return js;
  }

  const SiteState& st_;
  const std::string& dir_;
  const std::vector<SourceRecord>& records_;
  std::vector<Def> defs_;
  std::vector<uint32_t> first_;  // the first definition of each source
  std::vector<std::string> dirs_;
  std::unordered_map<std::string_view, std::vector<uint32_t>> by_name_;
  std::vector<std::pair<uint32_t, uint32_t>> calls_;  // callee, caller
};

}  // namespace

bool write_changed(const SiteState& st, const std::string& path, const std::string& bytes) {
  return holds(path, bytes) || write_page_file(st, path, bytes);
}

bool write_xref(const SiteState& st, const std::string& dir,
                const std::vector<SourceRecord>& records, std::string& failed) {
  Xref x(st, dir, records);
  x.read_calls();
  return x.write_pieces(failed);
}

}  // namespace kelt
