#include "site/site_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "base/console_texts.h"
#include "base/exit_codes.h"
#include "generate/functions.h"
#include "base/messages.h"
#include "base/names.h"
#include "site/manifest.h"
#include "site/search_index.h"
#include "site/site_dir.h"
#include "site/breadcrumb.h"
#include "site/complex_page.h"
#include "site/dir_pages.h"
#include "site/dir_tree.h"
#include "site/site_changes.h"
#include "site/site_paths.h"
#include "site/source_guard.h"
#include "site/source_draw.h"
#include "site/xref.h"
#include "tree/private_dir.h"
#include "tree/source_list.h"
#include "tree/tree_run.h"

namespace kelt {
namespace {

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

// A PATH that is not there is a mistake, not a source that is gone: the
// site stays as it is.
bool paths_exist(Console& con, const std::vector<std::string>& paths) {
  bool all = true;
  for (const std::string& p : paths) {
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) continue;
    print_sys_error(con, "stat");
    print_fmt(con, text(Text::kNoPath), p.c_str());
    all = false;
  }
  return all;
}

// Whether the source has a page: not a directory that could not be read
// or holds no source, nor a second spelling of a source, nor a file that
// is not a regular one.
bool has_page(const Source& s) { return !s.not_run(); }

// The page of rel; a source named like the index of its directory's page
// gets a name of its own, as a second function of a name gets its anchor.
std::string page_name(const std::string& rel, const std::set<std::string>& rels) {
  if (leaf_of(rel) != "index") return page_of(rel);
  std::string dir = rel.substr(0, rel.size() - 5);
  int n = 2;
  while (rels.count(dir + "index-" + std::to_string(n)) != 0) ++n;
  return page_of(dir + "index-" + std::to_string(n));
}

// Every source with a page gets its names in the site.
void name_sources(SiteRun& run, const SourceList& all) {
  std::set<std::string> rels;
  for (size_t i = 0; i < all.size(); ++i) {
    if (has_page(all[i])) rels.insert(path_below(all[i].path));
  }
  for (size_t i = 0; i < all.size(); ++i) {
    Source s = all[i];
    if (!has_page(s)) continue;
    std::string rel = path_below(s.path);
    run.sources[s.path] = {i, page_name(rel, rels), stem_of(rel, s.whole_name)};
  }
}

// Outcomes of the source itself, which stay while it does; any other (a
// file that could not be read or written, a signal, a limit) is tried again.
bool kept_outcome(const SourceRecord& r) {
  return !r.pending && (r.state == SourceState::kDrawn || r.state == SourceState::kOpen ||
                        r.state == SourceState::kNoStructure);
}

bool regular_file(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether the source is as the record of the last run has it, under the
// same names, with its files in place (a link planted at one is replaced
// by drawing the source again).
bool unchanged(const SiteState& st, const Source& s, const SourceRecord& r,
               const std::string& dir) {
  const SiteSource& names = st.run.sources.at(s.path);
  bool drawn = st.files && r.state == SourceState::kDrawn;
  bool has_drawing = st.files && (drawn || r.state == SourceState::kNoStructure);
  return kept_outcome(r) && measured(r) && r.page == names.page && r.stem == names.stem &&
         names.hashed && names.hash == r.hash && regular_file(dir + '/' + r.page) &&
         (!has_drawing || regular_file(dir + '/' + drawing_of(r.stem))) &&
         (!drawn || regular_file(dir + '/' + picture_of(r.stem))) &&
         regular_file(dir + '/' + uses_file_of(r.page)) &&
         regular_file(dir + '/' + xref_piece_of(r.page));
}

// The sources to draw anew: those that changed since the last run, and
// those that have no page, with what marks them again: the earlier
// spelling of the source. The others go to the kept records.
std::vector<Source> sources_to_draw(SiteState& st, const SourceList& all,
                                    const std::map<std::string, SourceRecord*>& before,
                                    const std::string& dir) {
  std::vector<Source> anew;
  std::map<size_t, size_t> taken;  // the place in all, in anew
  auto take = [&](size_t i) {
    if (!taken.emplace(i, anew.size()).second) return;
    anew.push_back(all[i]);
    size_t& earlier = anew.back().same_base_as;
    if (earlier != kNoSource) earlier = taken.at(earlier);
  };
  for (size_t i = 0; i < all.size(); ++i) {
    Source s = all[i];
    if (s.same_base_as != kNoSource) take(s.same_base_as);
    auto it = has_page(s) ? before.find(path_below(s.path)) : before.end();
    if (it != before.end() && unchanged(st, s, *it->second, dir))
      st.kept_records.emplace(it->first, it->second);
    else
      take(i);
  }
  return anew;
}

// The manifest a run writes before it draws: the records it keeps, and
// every other source that it may write or remove, old or new, as pending,
// so that a run that stops half-way is followed by one that draws those
// again and knows every file they had.
SourceRecord pending_record(const std::string& rel, const std::string& page,
                            const std::string& stem) {
  SourceRecord r;
  r.rel = rel;
  r.page = page;
  r.stem = stem;
  r.pending = true;
  return r;
}

// The records of the start manifest: the kept ones where they are, the
// pending ones made for it.
struct StartManifest {
  std::deque<SourceRecord> pending;
  std::vector<const SourceRecord*> records;
};

void start_manifest(const SiteState& st, const Manifest& old, const std::vector<Source>& anew,
                    StartManifest& m) {
  std::set<std::string> named;  // the pending sources by their names
  auto add_pending = [&](const std::string& rel, const std::string& page, const std::string& stem) {
    if (!named.insert(rel + '\n' + page + '\n' + stem).second) return;
    m.pending.push_back(pending_record(rel, page, stem));
    m.records.push_back(&m.pending.back());
  };
  for (const Source& s : anew) {
    if (!has_page(s)) continue;
    const SiteSource& names = st.run.sources.at(s.path);
    add_pending(path_below(s.path), names.page, names.stem);
  }
  for (const SourceRecord& r : old.records) {
    auto it = st.kept_records.find(r.rel);
    if (it != st.kept_records.end() && it->second == &r) m.records.push_back(&r);
    else add_pending(r.rel, r.page, r.stem);
  }
}

// Writes the start manifest; false, with errno set, on failure.
bool write_start_manifest(const SiteState& st, const Manifest& old,
                          const std::vector<Source>& anew, const std::string& options) {
  StartManifest m;
  start_manifest(st, old, anew, m);
  return write_manifest(st, st.run.dir + '/' + kManifest, options, m.records);
}

// A file of the site that could not be written: its lines; false.
bool write_failed(Console& con, const std::string& file) {
  print_sys_error(con, "write");
  print_fmt(con, text(Text::kPageFailed), file.c_str());
  return false;
}

bool write_manifest_of(const SiteState& st, Console& con, const std::string& dir,
                       const Manifest& now) {
  return write_manifest(st, dir + '/' + kManifest, now) ||
         write_failed(con, dir + '/' + kManifest);
}

// Whether the pages made of the records alone are in place: the index, the
// page of every directory, the page of the most complex functions and the
// search's table. A run that drew no source anew and lost none would make
// them as they are.
bool record_pages_in_place(const std::string& dir, const std::vector<SourceRecord>& records) {
  for (const std::string& f : {std::string("index.html"), kComplexPage, kOwnDir + "/search.js"}) {
    if (!regular_file(dir + '/' + f)) return false;
  }
  std::set<std::string> dirs = dirs_of_records(records);
  return std::all_of(dirs.begin(), dirs.end(), [&dir](const std::string& d) {
    return regular_file(dir + '/' + dir_page_of(d));
  });
}

// The index, the directories' pages, the page of the most complex
// functions, the search index, the links of the pages when the sources
// changed (on up to jobs threads) and the manifest, which names every source
// only now that all their files are in place; the index shows the options
// as given. false after the lines of the file that could not be written.
bool write_site_files(const SiteState& st, Console& con, const std::string& dir,
                      const Manifest& now, const std::string& shown, bool changed, int jobs) {
  std::string failed;
  if (!write_assets(st, dir, failed)) return write_failed(con, failed);
  if (changed && !write_xref(st, dir, now.records, jobs, failed))
    return write_failed(con, failed);
  if (!write_changes_page(st, dir)) return write_failed(con, dir + '/' + kChangesPage);
  // what is made of the records alone stays as the last run made it
  if (!changed && record_pages_in_place(dir, now.records)) return write_manifest_of(st, con, dir, now);
  if (!write_dir_pages(st, dir, now.records, st.run.name, shown, failed) ||
      !write_complex_page(st, dir, now.records, st.run.name, failed))
    return write_failed(con, failed);
  if (!write_search_index(st, dir + '/' + kOwnDir, now.records))
    return write_failed(con, dir + "/_kelt/search.js");
  return write_manifest_of(st, con, dir, now);
}

// Draws the sources, up to jobs at once, their records into now; false
// after its line when the list of them cannot be made.
bool draw_sources(SiteState& st, const Command& run, const std::vector<Source>& anew, Manifest& now,
                  int& exit_code) {
  SourceList changed(run.opt.output_dir, anew);
  if (!changed.ok()) {
    print_sys_error(run.con, changed.failed_call());
    return false;
  }
  const char* failed = nullptr;
  st.run.records = make_private_dir(st.tree, failed);
  if (st.run.records.empty()) fatal_sys_error(run.con, failed, kExitFatal);
  auto draw = [&st, &run](const SourceRequest& req) { return draw_for_site(st, run, req); };
  exit_code = run_sources(run, changed, draw, [&](const Source& s, const JobResult& result) {
    if (has_page(s)) now.records.push_back(record_of(st, run.con, s, result));
  });
  remove_private_dir(st.tree, st.run.records);
  return true;
}

// The records kept from the last run join those drawn anew, in the order of
// their places; the highest exit code among the kept.
int add_kept_records(SiteState& st, Manifest& now) {
  std::set<std::string> drawn;
  for (const SourceRecord& r : now.records) drawn.insert(r.rel);
  int exit_code = 0;
  for (const auto& [rel, record] : st.kept_records) {
    if (drawn.count(rel) != 0) continue;
    exit_code = std::max(exit_code, record->exit_code);
    now.records.push_back(std::move(*record));
  }
  std::sort(now.records.begin(), now.records.end(),
            [](const SourceRecord& a, const SourceRecord& b) { return a.rel < b.rel; });
  return exit_code;
}

// The files of old records that no source of this run has are gone.
void remove_gone_files(const SiteState& st, const std::string& dir, const Manifest& old,
                       const Manifest& now) {
  std::set<std::string> in_use;
  for (const SourceRecord& r : now.records) {
    for (std::string& name : files_of(r, st.files)) in_use.insert(std::move(name));
  }
  for (const SourceRecord& r : old.records) remove_source_files(dir, r, old.drawings, in_use);
}

}  // namespace

void site_enable(SiteState& st) { st.on = true; }
bool site_on(const SiteState& st) { return st.on; }
void site_reset(SiteState& st) { st = SiteState{}; }

int site_run(SiteState& st, const Command& run, const DrawSource& draw) {
  const std::vector<std::string>& paths = run.opt.paths;
  const std::string& dir = run.opt.output_dir;
  bool functions = run.opt.list_only || !run.opt.function_lists.empty();
  if (dir.empty() || functions || paths.empty()) {
    print_line(run.con,
               text(dir.empty() ? Text::kNeedsDir : functions ? Text::kNoFunctions : Text::kNeedsPath));
    return kExitBadOption;
  }
  if (!paths_exist(run.con, paths)) return kExitNoFile;
  SiteLock lock;
  Manifest old;
  if (!prepare_dir(run.con, dir, lock, old)) return kExitNoFile;
  std::string shown = options_key(run.opt.given);
  // a revision's name may come to name another commit: the commit counts,
  // though the index shows the options as given
  std::string options = shown;
  if (!st.changes.commit.empty()) options += " @" + st.changes.commit;
  std::map<std::string, SourceRecord*> before;
  for (SourceRecord& r : old.records) {
    // a site of an earlier version has the drawings that this one may not
    if (old.options == options && old.drawings == st.files) before.emplace(r.rel, &r);
  }
  st.run.dir = dir;
  st.run.name = site_name_of(st, paths, dir);
  st.run.draw = draw;
  remove_dead_private_dirs();
  // a site reads a source to know whether it changed: no streams
  SourceList all(run.opt.output_dir, paths, Streams::kRefused);
  if (!all.ok()) {
    print_sys_error(run.con, all.failed_call());
    return kExitFatal;
  }
  name_sources(st.run, all);
  guard_sources(st, all);
  std::vector<Source> anew = sources_to_draw(st, all, before, dir);
  // a run that draws nothing writes nothing before its end
  if (!anew.empty() && !write_start_manifest(st, old, anew, options)) {
    write_failed(run.con, dir + '/' + kManifest);
    return kExitNoFile;
  }
  Manifest now;
  now.options = options;
  int exit_code = 0;
  if (!anew.empty() && !draw_sources(st, run, anew, now, exit_code)) return kExitFatal;
  size_t drawn_anew = now.records.size();
  exit_code = std::max(exit_code, add_kept_records(st, now));
  remove_gone_dir_pages(dir, old.records, now.records);
  remove_gone_files(st, dir, old, now);
  // the links change only with a source drawn anew or gone
  bool changed = drawn_anew > 0 || now.records.size() != old.records.size();
  // the highest code of the run wins, as among its sources
  if (!write_site_files(st, run.con, dir, now, shown, changed, run.opt.jobs))
    return std::max<int>(exit_code, kExitNoFile);
  print_fmt(run.con, text(Text::kWritten), (dir + "/index.html").c_str(), now.records.size(), drawn_anew);
  return exit_code;
}

}  // namespace kelt
