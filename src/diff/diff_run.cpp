#include "diff/diff_run.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "base/console_texts.h"
#include "base/exit_codes.h"
#include "diff/diff_pair.h"
#include "diff/diff_site.h"
#include "diff/git_files.h"
#include "site/page_file.h"
#include "tree/job_runner.h"
#include "tree/stop_signals.h"

namespace kelt {
namespace {

// The code of a run of pairs: trouble above a difference above sameness.
int worse(int a, int b) { return std::max(a, b); }

// What a pair's child counted, in the file the parent reads it from.
std::string counts_file(const DiffState& st, size_t i) {
  return st.dir.path() + "/counts" + std::to_string(i);
}

void write_counts(const DiffState& st, size_t i) {
  const DiffTotals& t = st.totals;
  std::string line;
  for (int64_t n : {st.compared, st.differ, t.changed, t.added, t.removed, t.same})
    line += std::to_string(n) + ' ';
  write_private_file(counts_file(st, i), line);
}

void add_counts(DiffState& st, size_t i) {
  std::ifstream in(counts_file(st, i));
  DiffTotals t;
  int64_t compared = 0, differ = 0;
  in >> compared >> differ >> t.changed >> t.added >> t.removed >> t.same;
  if (!in) return;
  st.compared += compared, st.differ += differ;
  st.totals.changed += t.changed, st.totals.added += t.added;
  st.totals.removed += t.removed, st.totals.same += t.same;
}

// -j: each pair in a child of the tree's job runner, up to jobs at once;
// their console lines come out in the order of the pairs, and what each
// counted joins the run's totals.
void compare_in_jobs(const Command& cmd, DiffState& st, const std::vector<DiffPair>& pairs) {
  JobHooks hooks;
  hooks.run = [&](size_t i) {
    // the pair's files are named by its number; it counts from nothing
    st.pairs = static_cast<int64_t>(i);
    st.compared = st.differ = 0;
    st.totals = {};
    int code = compare_pair(cmd, st, pairs[i]);
    write_counts(st, i);
    return code;
  };
  hooks.done = [&](size_t i, JobResult& r) {
    r.out.copy_to(stdout);
    if (r.signal != 0)
      print_fmt(cmd.con, text(Text::kSignalled), pairs[i].after.c_str(), r.signal, ::strsignal(r.signal));
    if (!r.note.empty()) print_line(cmd.con, r.note.c_str());
    std::fflush(stdout);
    r.err.copy_to(stderr);
    std::fflush(stderr);
    st.exit_code = worse(st.exit_code, r.exit_code);
    add_counts(st, i);
  };
  run_jobs(cmd.con, pairs.size(), cmd.opt.jobs, hooks);
  end_if_stopped();
}

int compare_pairs(const Command& cmd, DiffState& st, const std::vector<DiffPair>& pairs) {
  if (cmd.opt.jobs > 1 && pairs.size() > 1) compare_in_jobs(cmd, st, pairs);
  else
    for (const DiffPair& p : pairs) st.exit_code = worse(st.exit_code, compare_pair(cmd, st, p));
  print_diff_totals(cmd, st);
  return st.exit_code;
}

// The pairs of -d<rev>: each file with its text at rev, read by git into the
// private directory.
int pairs_from_git(const Command& cmd, DiffState& st, std::vector<DiffPair>& pairs) {
  const std::string& rev = cmd.opt.compare_rev;
  if (int code = git_rev_trouble(cmd); code != kExitOk) return code;
  std::vector<std::string> files = cmd.opt.paths;
  if (files.empty()) files = git_changed_sources(rev, st.dir.path() + "/changed");
  for (size_t i = 0; i < files.size(); ++i) pairs.push_back(git_pair(st, rev, files[i], i));
  if (!files.empty()) return kExitOk;
  print_fmt(cmd.con, text(Text::kGitNoChange), rev.c_str());
  return kExitOk;
}

}  // namespace

int git_rev_trouble(const Command& cmd) {
  const std::string& rev = cmd.opt.compare_rev;
  if (rev[0] == '-') {
    print_fmt(cmd.con, text(Text::kGitRevDash), rev.c_str());
    return kExitNoFile;
  }
  GitAnswer tree = git_in_work_tree();
  if (tree != GitAnswer::kYes) {
    print_line(cmd.con, text(tree == GitAnswer::kNotRun ? Text::kGitNotRun : Text::kGitNoTree));
    return kExitNoFile;
  }
  if (!git_has_commit(rev)) {
    print_fmt(cmd.con, text(Text::kGitNoRev), rev.c_str());
    return kExitNoFile;
  }
  return kExitOk;
}

DiffPair git_pair(const DiffState& st, const std::string& rev, const std::string& file, size_t i) {
  std::string old = st.dir.path() + "/old" + std::to_string(i) + ".c";
  bool had = git_show(rev, file, old);
  return {old, file, rev + ":" + file, !had};
}

int diff_run(const Command& cmd, const DrawSource& draw) {
  const Options& opt = cmd.opt;
  if (opt.site && !opt.compare_rev.empty()) return diff_site_run(cmd, draw);
  if (opt.site || opt.list_only || !opt.function_lists.empty()) {
    print_line(cmd.con, text(Text::kDiffNotWith));
    return kExitNoFile;
  }
  bool two_files = opt.compare_rev.empty();
  if (two_files && opt.paths.size() != 2) {
    print_line(cmd.con, text(Text::kDiffNeedsTwo));
    return kExitNoFile;
  }
  DiffState st;
  if (!st.dir.made()) {
    print_line(cmd.con, text(Text::kDiffNoDir));
    return kExitNoFile;
  }
  std::vector<DiffPair> pairs;
  if (two_files) pairs.push_back({opt.paths[0], opt.paths[1], opt.paths[0]});
  else if (int code = pairs_from_git(cmd, st, pairs); code != kExitOk) return code;
  return compare_pairs(cmd, st, pairs);
}

}  // namespace kelt
