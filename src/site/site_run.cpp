#include "site/site_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "generate/functions.h"
#include "run/messages.h"
#include "run/names.h"
#include "site/manifest.h"
#include "site/search_index.h"
#include "site/site_dir.h"
#include "site/site_index.h"
#include "site/site_paths.h"
#include "site/source_draw.h"
#include "tree/private_dir.h"
#include "tree/source_list.h"
#include "tree/tree_run.h"

namespace kelt {
namespace {

bool site = false;

SiteRun& run = site_run_state;

// the sources unchanged since the last run, by their place in the site,
// with their records
std::map<std::string, SourceRecord*> kept_records;

// The console lines of the site's own steps.
constexpr const char* kNeedsDir = "Option -s needs an output directory: -o<dir>";
constexpr const char* kNoFunctions =
    "Options -f and -l do not go with -s: a site draws every function";
constexpr const char* kWritten = "Site '%s' written: %zu sources, %zu drawn anew";

constexpr int kExitUsage = 1;
constexpr int kExitNoFile = 2;
constexpr int kExitFatal = 255;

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

// The paths of the sources to draw anew: those that changed since the last
// run, and those the list marks (a directory that cannot be read or holds
// no source, a source whose outputs an earlier one has), with what marks
// them again: their directory, the earlier source. The others go to
// kept_records.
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
    bool marked = s.not_run();
    auto it = before.find(path_below(s.path));
    uint64_t hash = 0;
    struct stat st;
    bool same = !marked && it != before.end() && hash_file(s.path, hash) &&
                hash == it->second->hash &&
                ::stat((dir + '/' + page_of(it->first)).c_str(), &st) == 0;
    if (same)
      kept_records.emplace(it->first, it->second);
    else
      take(s.path);
  }
  return anew;
}

}  // namespace

void site_enable() { site = true; }
bool site_on() { return site; }
void site_reset() { site = false; }

int site_run(const std::vector<std::string>& paths, const std::vector<std::string>& args, int jobs,
             int (*draw)()) {
  std::string dir = output_directory();
  if (dir.empty() || fn_wanted()) {
    print_line(dir.empty() ? kNeedsDir : kNoFunctions);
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
  run.name = site_name_of(paths, dir);
  run.draw = draw;
  remove_dead_private_dirs();
  const char* failed = nullptr;
  run.records = make_private_dir(failed);
  if (run.records.empty()) fatal_sys_error(failed, kExitFatal);
  Manifest now;
  now.options = options;
  int exit_code = 0;
  // the sources that changed are drawn anew; the others keep their records
  // a site reads a source to know whether it changed: no streams
  SourceList all(paths, Streams::kRefused);
  if (!all.ok()) {
    print_sys_error(all.failed_call());
    return kExitFatal;
  }
  std::vector<std::string> anew = paths_to_draw(all, before, dir);
  size_t drawn_anew = 0;
  if (!anew.empty()) {
    SourceList changed(anew, Streams::kRefused);
    if (!changed.ok()) {
      print_sys_error(changed.failed_call());
      return kExitFatal;
    }
    for (size_t i = 0; i < changed.size(); ++i) run.index.emplace(changed[i].path, i);
    exit_code =
        run_sources(changed, jobs, draw_for_site, [&](const Source& s, const JobResult& result) {
          // a source that names no file has no page
          if (s.not_run()) return;
          now.records.push_back(record_of(s, result));
          ++drawn_anew;
        });
  }
  std::set<std::string> drawn;
  for (const SourceRecord& r : now.records) drawn.insert(r.rel);
  std::set<std::string> kept;
  for (const auto& [rel, record] : kept_records) {
    if (drawn.count(rel) != 0) continue;
    exit_code = std::max(exit_code, record->exit_code);
    now.records.push_back(std::move(*record));
    kept.insert(rel);
  }
  remove_private_dir(run.records);
  std::sort(now.records.begin(), now.records.end(),
            [](const SourceRecord& a, const SourceRecord& b) { return a.rel < b.rel; });
  for (const std::string& rel : old_rels) {
    if (drawn.count(rel) == 0 && kept.count(rel) == 0) remove_source_files(dir, rel);
  }
  bool ok = write_assets(dir) &&
            write_site_index(dir + "/index.html", now.records, run.name, options) &&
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
