#include "diff/diff_site.h"

#include <algorithm>
#include <filesystem>

#include "base/console_texts.h"
#include "base/exit_codes.h"
#include "base/names.h"
#include "diff/diff_pair.h"
#include "diff/diff_run.h"
#include "diff/git_files.h"
#include "site/html.h"
#include "site/site_changes.h"
#include "site/site_paths.h"
#include "site/site_run.h"

namespace kelt {
namespace {

// The path of a file git names (relative to the working directory) as the
// site has it: below the PATH that holds it, spelt as that PATH is.
std::string site_path(const std::string& file, const std::vector<std::string>& paths) {
  namespace fs = std::filesystem;
  std::error_code failed;
  std::string at = fs::weakly_canonical(fs::absolute(file), failed).string();
  for (const std::string& p : paths) {
    std::string top = fs::weakly_canonical(fs::absolute(p), failed).string();
    if (failed || !at.starts_with(top)) continue;
    if (at.size() == top.size() || at[top.size()] == '/') return p + at.substr(top.size());
  }
  return file;
}

// Compares the sources below the PATHs that changed since rev onto the
// changes page in the private directory, the changed functions into the
// site's state; the highest code of the pairs.
int compare_onto_page(const Command& cmd, DiffState& ds, SiteChanges& changes, DiffPage& page) {
  const std::string& rev = changes.rev;
  std::vector<std::string> files =
      git_changed_sources(rev, ds.dir.path() + "/changed", cmd.opt.paths);
  page.frame("Changes since " + rev);
  page.put("site-head", {{"rev", html(rev)}, {"index", "../index.html"}});
  page.put("legend", {});
  if (files.empty()) page.put("none", {{"rev", html(rev)}});
  int code = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string rel = path_below(site_path(files[i], cmd.opt.paths));
    PairOnPage on{page, "s" + std::to_string(i) + "-", url_path("../" + page_of(rel)), {}};
    code = std::max(code, compare_pair_onto(cmd, ds, git_pair(ds, rev, files[i], i), on));
    if (!on.changed.empty()) changes.changed[rel] = std::move(on.changed);
  }
  print_diff_totals(cmd, ds);
  page.put("site-totals", {{"totals", html(diff_totals_text(ds.totals))}});
  return code;
}

}  // namespace

int diff_site_run(const Command& cmd, const DrawSource& draw) {
  const Options& opt = cmd.opt;
  SiteState st;
  st.on = true;
  st.title = opt.title;
  // what the site refuses it refuses before anything is compared
  bool functions = opt.list_only || !opt.function_lists.empty();
  if (opt.output_dir.empty() || functions || opt.paths.empty()) return site_run(st, cmd, draw);
  if (int code = git_rev_trouble(cmd); code != kExitOk) return code;
  DiffState ds;
  if (!ds.dir.made()) {
    print_line(cmd.con, text(Text::kDiffNoDir));
    return kExitNoFile;
  }
  st.changes.rev = opt.compare_rev;
  st.changes.commit = git_commit_of(opt.compare_rev, ds.dir.path() + "/commit");
  std::string name = ds.dir.path() + "/changes.html";
  DiffPage page;
  SiteState guard;  // the page goes into the private directory
  int code = page.open(guard, name) ? compare_onto_page(cmd, ds, st.changes, page) : kExitNoFile;
  if (!page.close()) {
    print_fmt(cmd.con, text(Text::kDiffPageFailed), (opt.output_dir + '/' + kChangesPage).c_str());
    return kExitNoFile;
  }
  st.changes.page = name;
  int site = site_run(st, cmd, draw);
  return std::max(site, code == 1 ? 0 : code);
}

}  // namespace kelt
