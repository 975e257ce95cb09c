// The analysis phase of a run alone, for the benchmark: context, source,
// workfile and src_analyse as the driver runs them, then the workfile is
// deleted. No start or closing line; the exit code is the run status.
//
// Usage: kelt_analysis_bench SOURCE (the workfile goes beside it, as kelt's)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "analysis/analyse.h"
#include "run/context.h"
#include "run/names.h"
#include "run/settings.h"

int main(int argc, char** argv) {
  using namespace kelt;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SOURCE\n", argv[0]);
    return 2;
  }
  RunCtx& ctx = run_ctx;
  ctx.src_name = argv[1];
  if (ctx_init() != 0) return 2;
  ctx.src_file = std::fopen(ctx.src_name.c_str(), "r");
  if (ctx.src_file == nullptr) {
    std::perror(ctx.src_name.c_str());
    return 2;
  }
  make_name(ctx.wrk_name, settings.name_table[kExtWrk]);
  ctx.wrk_handle = ::open(ctx.wrk_name.c_str(), O_RDWR | O_CREAT | O_TRUNC, ctx.create_mode);
  if (ctx.wrk_handle < 0) {
    std::perror(ctx.wrk_name.c_str());
    return 2;
  }
  src_analyse();
  std::fclose(ctx.src_file);
  ::close(ctx.wrk_handle);
  ::unlink(ctx.wrk_name.c_str());
  return ctx.run_status;
}
