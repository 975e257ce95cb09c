#include "run/reset.h"

#include <cstdio>
#include <cstdlib>

#include "analysis/analyse.h"
#include "analysis/analysis_state.h"
#include "analysis/control_macro.h"
#include "analysis/function_scan.h"
#include "generate/functions.h"
#include "generate/generation_state.h"
#include "base/context.h"
#include "base/messages.h"
#include "base/names.h"
#include "files/run_files.h"
#include "base/settings.h"
#include "site/site_run.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

// The settings are constant-initialised, so this copy, made during dynamic
// initialisation, holds its start state.
const Settings kStartSettings = settings;

// Entries left on a stack (a run that ended early) release their pools.
void release_nest_pools() {
  const NestEntry* root = &legacy_analysis().nest_root;
  for (NestEntry* e = ctx.nest_top; e != nullptr && e != root;) {
    NestEntry* parent = e->parent;
    if (e->marks & NestEntry::POOL_HEAD) std::free(e);
    e = parent;
  }
}

void close_files() {
  if (ctx.src_file != nullptr) std::fclose(ctx.src_file);
  run_files_reset();
}

void release_buffers() {
  std::free(ctx.line_buf);
}

}  // namespace

void run_reset() {
  release_nest_pools();
  // before the output closes: the lines that wait still go to it
  reset_legacy_generation();
  close_files();
  release_buffers();
  ctx = RunCtx{};
  fscan_reset();
  macro_reset();
  legacy_analysis() = Analysis{};
  settings = kStartSettings;
  set_output_dir("");
  set_whole_stem("");
  fn_reset();
  site_reset();
  console_reset(legacy_console());
}

}  // namespace kelt
