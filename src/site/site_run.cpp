#include "site/site_run.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "run/context.h"
#include "run/driver.h"
#include "run/messages.h"
#include "run/names.h"
#include "site/assets.h"
#include "site/manifest.h"
#include "site/page_file.h"
#include "site/pictures.h"
#include "site/search_index.h"
#include "site/site_index.h"
#include "site/site_paths.h"
#include "site/source_page.h"
#include "tree/source_list.h"
#include "tree/tree_run.h"

namespace kelt {
namespace {

bool site = false;

// The console lines of the site's own steps.
constexpr const char* kNeedsDir = "Option -s needs an output directory: -o<dir>";
constexpr const char* kNotASite =
    "Site directory '%s' holds files that are not a site's: nothing written";
constexpr const char* kNoSiteDir = "Site directory '%s' cannot be made";
constexpr const char* kPageFailed = "Site page '%s' cannot be written";
constexpr const char* kWritten = "Site '%s' written: %zu sources, %zu drawn anew";

constexpr int kExitUsage = 1;
constexpr int kExitNoFile = 2;
constexpr int kExitFatal = 255;

// The site's own files, beside the pages.
const std::string kOwnDir = "_kelt";
const std::string kManifest = "_kelt/manifest.txt";

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The options that change what is drawn: all but -s, -o, -j and -v.
std::string options_key(const std::vector<std::string>& args) {
  std::string key;
  for (const std::string& a : args) {
    if (a.size() < 2 || a == "-s" || a == "-v" || a[1] == 'o' || a[1] == 'j') continue;
    if (!key.empty()) key += ' ';
    key += a;
  }
  return key;
}

bool dir_is_empty(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool empty = true;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") empty = false;
  }
  ::closedir(d);
  return empty;
}

// The site directory made or found; false after its console line.
bool prepare_dir(const std::string& dir, Manifest& old) {
  if (!is_dir(dir)) {
    if (!make_dirs_for("", dir + "/") && !is_dir(dir)) {
      print_sys_error("mkdir");
      print_fmt(kNoSiteDir, dir.c_str());
      return false;
    }
  }
  bool found = read_manifest(dir + '/' + kManifest, old);
  if (!found && !dir_is_empty(dir)) {
    print_fmt(kNotASite, dir.c_str());
    return false;
  }
  if (::mkdir((dir + '/' + kOwnDir).c_str(), 0777) != 0 && errno != EEXIST) {
    print_sys_error("mkdir");
    print_fmt(kNoSiteDir, dir.c_str());
    return false;
  }
  // from now on the directory is a site, even if this run stops half-way
  if (!found && !write_manifest(dir + '/' + kManifest, old)) {
    print_sys_error("write");
    print_fmt(kPageFailed, kManifest.c_str());
    return false;
  }
  return true;
}

// ---- one source, in a child process

std::vector<std::string>* captured = nullptr;
void capture(const char* line) { captured->emplace_back(line); }

// Anchors of a page: function names, a suffix for the second and later of
// a name, and none that looks like a line's anchor.
std::string anchor_for(const std::string& name, std::set<std::string>& taken) {
  bool line_like = name.size() > 1 && name[0] == 'L' &&
                   name.find_first_not_of("0123456789", 1) == std::string::npos;
  std::string a = name;
  for (int n = 2; line_like || !taken.insert(a).second; ++n) {
    a = name + '-' + std::to_string(n);
    line_like = false;
  }
  return a;
}

// What the child of a source knows from its parent: the site, the draw of
// a source and where its record goes.
struct SiteRun {
  std::string dir;
  std::string name;
  int (*draw)() = nullptr;
  std::string records;  // a private temporary directory
  std::map<std::string, size_t> index;  // of a source's path among the sources
  // the sources unchanged since the last run, by their place in the site,
  // with their records
  std::map<std::string, SourceRecord*> kept;
};

SiteRun run;

std::string record_file(const std::string& path) {
  auto it = run.index.find(path);
  return run.records + "/" + std::to_string(it == run.index.end() ? 0 : it->second);
}

// The start and closing lines of a run are not the source's own.
bool own_line(const std::string& line) {
  for (int n : {kMsgStart, kMsgNormalEnd, kMsgAbnormal}) {
    if (line == msg_text(n)) return false;
  }
  return true;
}

void keep_functions(SourceRecord& r, PageInput& in) {
  std::set<std::string> taken;
  std::vector<DrawnFunction>& drawn = drawn_functions();
  for (DrawnFunction& d : drawn) {
    d.f.anchor = anchor_for(d.f.name, taken);
    r.functions.push_back(d.f);
  }
  for (size_t i = 0; i < r.functions.size(); ++i)
    in.functions.push_back({&r.functions[i], drawn[i].end_line, drawn[i].picture});
}

// In the child of a source: draws it, writes its page and leaves its record
// for the parent.
int draw_for_site() {
  std::string path = run_ctx.src_name;
  SourceRecord r;
  r.rel = path_below(path);
  hash_file(path, r.hash);
  make_dirs_for(run.dir, r.rel);
  captured = &r.console;
  set_console_copy(capture);
  int code = run.draw();
  set_console_copy(nullptr);
  captured = nullptr;
  std::erase_if(r.console, [](const std::string& line) { return !own_line(line); });
  set_state(r, code);
  PageInput in;
  in.record = &r;
  in.source = path;
  in.site = run.name;
  if (r.state == SourceState::kDrawn) keep_functions(r, in);
  std::string page = run.dir + '/' + page_of(r.rel);
  if (!write_source_page(page, in)) {
    print_sys_error("write");
    print_fmt(kPageFailed, page.c_str());
  }
  remove_pictures();
  std::string text;
  put_record(text, r);
  if (!write_page_file(record_file(path), text)) fatal_sys_error("write", kExitFatal);
  return code;
}

// In the parent: the record the child left, or one made of what the run
// printed when it left none (a source that could not be run, a crash).
SourceRecord record_of(const Source& s, const JobResult& result) {
  SourceRecord r;
  std::string file = record_file(s.path);
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) read_record_line(r, line);
  ::unlink(file.c_str());
  if (r.rel == path_below(s.path)) return r;
  r = SourceRecord{};
  r.rel = path_below(s.path);
  hash_file(s.path, r.hash);
  std::string out = result.out.text();
  for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string text = out.substr(at, end - at);
    if (own_line(text)) r.console.push_back(text);
  }
  if (!result.note.empty()) r.console.push_back(result.note);
  set_state(r, result.exit_code);
  return r;
}

// The paths of the sources to draw anew: those that changed since the last
// run, and those the list marks (a directory that cannot be read or holds
// no source, a source whose outputs an earlier one has), with what marks
// them again: their directory, the earlier source. The others go to
// run.kept.
std::vector<std::string> paths_to_draw(const SourceList& all,
                                       const std::map<std::string, SourceRecord*>& before,
                                       const std::string& dir) {
  std::vector<std::string> anew;
  std::set<std::string> taken;
  auto take = [&](const std::string& p) {
    if (taken.insert(p).second) anew.push_back(p);
  };
  for (size_t i = 0; i < all.size(); ++i) {
    Source s = all[i];
    if (s.same_base_as != kNoSource) take(all[s.same_base_as].path);
    bool marked = s.dir_call != nullptr || s.empty_dir || s.same_base_as != kNoSource;
    auto it = before.find(path_below(s.path));
    uint64_t hash = 0;
    struct stat st;
    bool same = !marked && it != before.end() && hash_file(s.path, hash) && hash == it->second->hash &&
                ::stat((dir + '/' + page_of(it->first)).c_str(), &st) == 0;
    if (same) run.kept.emplace(it->first, it->second);
    else take(s.path);
  }
  return anew;
}

// ---- the site around the pages

void remove_source_files(const std::string& dir, const std::string& rel) {
  for (const std::string& name : {page_of(rel), drawing_of(rel), picture_of(rel)})
    ::unlink((dir + '/' + name).c_str());
  // and the directories that held nothing else
  for (std::string d = rel; d.rfind('/') != std::string::npos;) {
    d.resize(d.rfind('/'));
    if (::rmdir((dir + '/' + d).c_str()) != 0) break;
  }
}

bool write_assets(const std::string& dir) {
  return write_page_file(dir + "/_kelt/site.css", std::string(asset(Asset::kStyle))) &&
         write_page_file(dir + "/_kelt/site.js", std::string(asset(Asset::kScript)));
}

std::string site_name_of(const std::string& dir) {
  std::string rel = path_below(dir);
  std::string leaf = leaf_of(rel);
  return leaf.empty() ? "site" : leaf;
}

}  // namespace

void site_enable() { site = true; }
bool site_on() { return site; }
void site_reset() { site = false; }

int site_run(const std::vector<std::string>& paths, const std::vector<std::string>& args, int jobs,
             int (*draw)()) {
  std::string dir = output_directory();
  if (dir.empty()) {
    print_line(kNeedsDir);
    return kExitUsage;
  }
  Manifest old;
  if (!prepare_dir(dir, old)) return kExitNoFile;
  std::string options = options_key(args);
  std::map<std::string, SourceRecord*> before;
  std::vector<std::string> old_rels;
  for (SourceRecord& r : old.records) {
    old_rels.push_back(r.rel);
    if (old.options == options) before.emplace(r.rel, &r);
  }
  run.dir = dir;
  run.name = site_name_of(dir);
  run.draw = draw;
  run.records = make_private_dir("kelt-records-");
  if (run.records.empty()) fatal_sys_error("mkdtemp", kExitFatal);
  Manifest now;
  now.options = options;
  int exit_code = 0;
  // the sources that changed are drawn anew; the others keep their records
  SourceList all(paths);
  if (!all.ok()) {
    print_sys_error(all.failed_call());
    return kExitFatal;
  }
  std::vector<std::string> anew = paths_to_draw(all, before, dir);
  size_t drawn_anew = 0;
  if (!anew.empty()) {
    SourceList changed(anew);
    if (!changed.ok()) {
      print_sys_error(changed.failed_call());
      return kExitFatal;
    }
    for (size_t i = 0; i < changed.size(); ++i) run.index.emplace(changed[i].path, i);
    exit_code = run_sources(changed, jobs, draw_for_site, [&](const Source& s, const JobResult& result) {
      // a source that names no file has no page
      if (s.dir_call != nullptr || s.empty_dir || s.same_base_as != kNoSource) return;
      now.records.push_back(record_of(s, result));
      ++drawn_anew;
    });
  }
  std::set<std::string> drawn;
  for (const SourceRecord& r : now.records) drawn.insert(r.rel);
  std::set<std::string> kept;
  for (const auto& [rel, record] : run.kept) {
    if (drawn.count(rel) != 0) continue;
    exit_code = std::max(exit_code, record->exit_code);
    now.records.push_back(std::move(*record));
    kept.insert(rel);
  }
  ::rmdir(run.records.c_str());
  std::sort(now.records.begin(), now.records.end(),
            [](const SourceRecord& a, const SourceRecord& b) { return a.rel < b.rel; });
  for (const std::string& rel : old_rels) {
    if (drawn.count(rel) == 0 && kept.count(rel) == 0) remove_source_files(dir, rel);
  }
  bool ok = write_assets(dir) && write_site_index(dir + "/index.html", now.records, run.name, options) &&
            write_search_index(dir + '/' + kOwnDir, now.records) &&
            write_manifest(dir + '/' + kManifest, now);
  if (!ok) {
    print_sys_error("write");
    print_fmt(kPageFailed, dir.c_str());
    return kExitNoFile;
  }
  print_fmt(kWritten, (dir + "/index.html").c_str(), now.records.size(), drawn_anew);
  return exit_code;
}

}  // namespace kelt
