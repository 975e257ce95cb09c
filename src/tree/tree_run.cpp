#include "tree/tree_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/console_texts.h"
#include "base/exit_codes.h"
#include "base/messages.h"
#include "base/names.h"
#include "tree/progress.h"
#include "tree/stop_signals.h"

namespace kelt {
namespace {

// In the child: a source that is not run says why, and ends as one that
// cannot be opened (an empty directory: as a source without a structure);
// any other is drawn.
int run_source(const Command& run, const SourceList& sources, size_t i, const DrawSource& draw) {
  Source s = sources[i];
  if (s.dir_call != nullptr) {
    errno = s.dir_error;
    print_sys_error(run.con, s.dir_call);
    print_fmt(run.con, text(Text::kDirUnread), s.path.c_str());
    return kExitNoFile;
  }
  if (s.empty_dir) {
    print_fmt(run.con, text(Text::kNoSourceBelow), s.path.c_str());
    return kExitNoStructure;
  }
  if (s.same_base_as != kNoSource) {
    std::string drawing = s.base + run.settings.name_table[kExtNas];
    print_fmt(run.con, text(Text::kSameBase), s.path.c_str(), drawing.c_str(),
              sources[s.same_base_as].path.c_str());
    return kExitNoFile;
  }
  if (s.not_regular) {
    print_fmt(run.con, text(Text::kNotRegular), s.path.c_str());
    return kExitNoFile;
  }
  SourceRequest req;
  req.path = s.path;
  if (s.whole_name) req.whole_stem = output_whole(run.opt.output_dir, s.path);
  Outcome out = draw(req);
  return out.exit_code;
}

// The console lines of one source: standard output, the runner's own line
// about it, then standard error; when a run of several sources failed, a
// line that names it comes first (the list's own lines name theirs).
void print_result(Console& con, const Source& s, const JobResult& r, bool several, Progress& progress) {
  if (::isatty(STDOUT_FILENO) || !r.err.empty()) progress.hide();
  if (several && r.exit_code != 0 && !s.not_run())
    print_fmt(con, text(Text::kFailed), s.path.c_str(), r.exit_code);
  r.out.copy_to(stdout);
  if (r.signal != 0)
    print_fmt(con, text(Text::kSignalled), s.path.c_str(), r.signal, ::strsignal(r.signal));
  if (!r.note.empty()) print_line(con, r.note.c_str());
  std::fflush(stdout);
  r.err.copy_to(stderr);
  std::fflush(stderr);
}

}  // namespace

int run_sources(const Command& run, const SourceList& sources, const DrawSource& draw,
                const SourceDone& done) {
  Progress progress(sources.size());
  int worst = 0;
  JobHooks hooks;
  hooks.run = [&](size_t i) { return run_source(run, sources, i, draw); };
  hooks.done = [&](size_t i, JobResult& r) {
    Source s = sources[i];
    progress.count(r.exit_code == 0);
    print_result(run.con, s, r, sources.size() > 1, progress);
    worst = std::max(worst, r.exit_code);
    if (done) done(s, r);
  };
  if (progress.enabled()) hooks.idle = [&] { progress.tick(); };
  progress.tick();
  run_jobs(run.con, sources.size(), run.opt.jobs, hooks);
  progress.hide();
  // a stop signal ends the run here, once its workers are gone
  end_if_stopped();
  return worst;
}

int run_tree(const Command& run, const DrawSource& draw) {
  SourceList sources(run.opt.output_dir, run.opt.paths);
  if (!sources.ok()) {
    print_sys_error(run.con, sources.failed_call());
    return kExitFatal;
  }
  return run_sources(run, sources, draw);
}

}  // namespace kelt
