#include "engine/run_end.h"

#include <cstdio>
#include <cstdlib>

#include "analysis/control_macro.h"
#include "analysis/function_scan.h"
#include "analysis/nest_entry.h"
#include "generate/generation_state.h"

namespace kelt {
namespace {

// Entries left on a stack (a run that ended early) release their pools.
void release_nest_pools(Run& run, const Analysis& a) {
  const NestEntry* root = &a.nest_root;
  for (NestEntry* e = run.ctx.nest_top; e != nullptr && e != root;) {
    NestEntry* parent = e->parent;
    if (e->marks & NestEntry::POOL_HEAD) std::free(e);
    e = parent;
  }
}

void close_files(Run& run) {
  if (run.ctx.src_file != nullptr) std::fclose(run.ctx.src_file);
  run_files_reset(run);
}

}  // namespace

void end_run(Run& run, Analysis& a) {
  release_nest_pools(run, a);
  // before the output closes: the lines that wait still go to it
  reset_legacy_generation();
  close_files(run);
  std::free(run.ctx.line_buf);
  run.ctx = RunCtx{};
  fscan_reset(a);
  macro_reset(a);
  a = Analysis{};
}

}  // namespace kelt
