// The analysis phase of a run alone, for the benchmark: context, source,
// workfile and src_analyse as the driver runs them, then the workfile is
// deleted. No start or closing line; the exit code is the run status, or
// that of a run that cannot open its files.
//
// Usage: kelt_analysis_bench SOURCE (the workfile goes beside it, as kelt's)
#include <cstdio>

#include "analysis/analyse.h"
#include "analysis/analysis_state.h"
#include "base/context.h"
#include "engine/driver.h"
#include "files/run_files.h"

int main(int argc, char** argv) {
  using namespace kelt;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SOURCE\n", argv[0]);
    return 2;
  }
  Run& run = legacy_run();
  run.ctx.src_name = argv[1];
  if (int code = open_run_files(run); code != 0) return code;
  src_analyse(legacy_analysis());
  std::fclose(run.ctx.src_file);
  close_workfile(run.files, true);
  return run.ctx.run_status;
}
