// The analysis phase of a run alone, for the benchmark: the run's parts,
// source, workfile and src_analyse as the driver makes and runs them, then
// the workfile is deleted. No start or closing line; the exit code is the
// run status, or that of a run that cannot open its files.
//
// Usage: kelt_analysis_bench SOURCE (the workfile goes beside it, as kelt's)
#include <cstdio>
#include <memory>

#include "analysis/analyse.h"
#include "analysis/analysis_state.h"
#include "base/context.h"
#include "engine/driver.h"
#include "engine/run_end.h"
#include "files/run_files.h"

int main(int argc, char** argv) {
  using namespace kelt;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SOURCE\n", argv[0]);
    return 2;
  }
  Options opt;
  Settings settings = settings_for(opt);
  Console con;
  RunCtx ctx;
  ctx.src_name = argv[1];
  auto files = std::make_unique<RunFiles>(con, settings);  // large: not on the stack
  Run run{opt, settings, con, ctx, *files};
  RunEnd end(run);
  if (int code = open_run_files(run); code != 0) return code;
  auto a = std::make_unique<Analysis>(run);
  src_analyse(*a);
  close_workfile(run, true);
  return run.ctx.run_status;
}
