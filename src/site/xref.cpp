#include "site/xref.h"

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "site/def_index.h"
#include "site/html.h"
#include "site/page_file.h"
#include "site/site_paths.h"

namespace kelt {
namespace {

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

// Runs work(s) for every s below n, on up to jobs threads at once, each
// taking the next s.
template <class F>
void on_threads(uint32_t n, int jobs, F work) {
  std::atomic<uint32_t> next{0};
  auto loop = [&] {
    for (uint32_t s; (s = next++) < n;) work(s);
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < jobs && static_cast<uint32_t>(t) < n; ++t) {
    // under a limit of processes, fewer threads do the work
    try {
      threads.emplace_back(loop);
    } catch (const std::system_error&) {
      break;
    }
  }
  loop();
  for (std::thread& t : threads) t.join();
}

void put_string(std::string& out, std::string_view text, bool first) {
  out += first ? "\"" : ",\"";
  put_js_string(out, text);
  out += '"';
}

// The pages a piece names, numbered as they are first named, by their path
// from the site's root.
class PieceWriter {
 public:
  PieceWriter(const DefIndex& defs, std::vector<std::string>& urls) : defs_(defs), urls_(urls) {}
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
    uint32_t s = defs_.source_of(d);
    auto [it, fresh] = number_.try_emplace(s, static_cast<uint32_t>(number_.size()));
    if (fresh) put_string(pages_, urls_[s], pages_.empty());
    out += first ? "[" : ",[";
    out += std::to_string(it->second) + ',';
    return defs_.function(d);
  }
  const DefIndex& defs_;
  const std::vector<std::string>& urls_;
  std::string pages_;
  std::unordered_map<uint32_t, uint32_t> number_;
};

class Xref {
 public:
  Xref(const SiteState& st, const std::string& dir, const std::vector<SourceRecord>& records)
      : st_(st), dir_(dir), records_(records), defs_(records) {
    for (const SourceRecord& r : records) urls_.push_back(url_path(r.page));
  }

  // Who names whom: a pair per function and the one definition that one of
  // its names links to (a name that offers a list counts for none of
  // them), sorted by the definition.
  void read_calls(int jobs) {
    std::mutex joined;
    on_threads(static_cast<uint32_t>(records_.size()), jobs, [&](uint32_t s) {
      std::vector<std::pair<uint32_t, uint32_t>> calls;
      std::vector<uint32_t> to;
      std::vector<std::string> lines = read_uses(dir_, records_[s]);
      for (uint32_t f = 0; f + 1 < lines.size(); ++f) {
        each_name(lines[f], [&](std::string_view name) {
          defs_.resolve(s, name, to);
          if (to.size() == 1) calls.push_back({to[0], defs_.first_of(s) + f});
        });
      }
      std::lock_guard<std::mutex> hold(joined);
      calls_.insert(calls_.end(), calls.begin(), calls.end());
    });
    std::sort(calls_.begin(), calls_.end());
  }

  // false, with errno set and the piece in failed, after the first that
  // cannot be written
  bool write_pieces(int jobs, std::string& failed) {
    std::mutex first;
    std::atomic<bool> ok{true};
    on_threads(static_cast<uint32_t>(records_.size()), jobs, [&](uint32_t s) {
      const std::string& page = records_[s].page;
      std::string file = dir_ + '/' + xref_piece_of(page);
      if (!ok || (make_dirs_for(dir_, xref_piece_of(page)) && write_if_changed(st_, file, piece(s))))
        return;
      int err = errno;
      std::lock_guard<std::mutex> hold(first);
      if (ok.exchange(false)) {
        failed = file;
        errno_ = err;
      }
    });
    errno = errno_;
    return ok;
  }

 private:
  // The piece of source s's page: kelt_xref(pages, names, calls, callers,
  // outside): the pages it names, from the site's root; each name of the
  // page that links, with its definitions [page, anchor, line]; per
  // function the names it calls, and its callers [page, anchor, name]; the
  // names that link outside the functions.
  std::string piece(uint32_t s) {
    std::vector<std::string> lines = read_uses(dir_, records_[s]);
    PieceWriter p(defs_, urls_);
    std::map<std::string_view, std::vector<uint32_t>> names;
    std::vector<std::string> linked(lines.size());
    std::vector<uint32_t> to;
    for (size_t i = 0; i < lines.size(); ++i) {
      each_name(lines[i], [&](std::string_view name) {
        defs_.resolve(s, name, to);
        if (to.empty()) return;
        names.emplace(name, to);
        if (!linked[i].empty()) linked[i] += ' ';
        linked[i] += name;
      });
    }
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
      uint32_t id = defs_.first_of(s) + f;
      auto at =
          std::lower_bound(calls_.begin(), calls_.end(), std::pair<uint32_t, uint32_t>{id, 0});
      for (auto c = at; c != calls_.end() && c->first == id; ++c)
        p.caller(body, c->second, c == at);
      body += ']';
    }
    body += "],\n";
    put_string(body, linked.empty() ? std::string() : linked.back(), true);
    return "kelt_xref(" + p.pages() + ",\n" + body + ");\n";
  }

  const SiteState& st_;
  const std::string& dir_;
  const std::vector<SourceRecord>& records_;
  DefIndex defs_;
  std::vector<std::string> urls_;                     // of each source's page
  std::vector<std::pair<uint32_t, uint32_t>> calls_;  // callee, caller
  int errno_ = 0;                                     // of the piece that could not be written
};

}  // namespace

bool write_xref(const SiteState& st, const std::string& dir,
                const std::vector<SourceRecord>& records, int jobs, std::string& failed) {
  Xref x(st, dir, records);
  x.read_calls(jobs);
  return x.write_pieces(jobs, failed);
}

}  // namespace kelt
