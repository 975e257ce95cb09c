#include "run/reset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "analysis/analyse.h"
#include "analysis/control_macro.h"
#include "analysis/function_scan.h"
#include "analysis/syntax_graph.h"
#include "generate/column_stack.h"
#include "run/context.h"
#include "run/messages.h"
#include "run/run_files.h"
#include "run/settings.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

// Both tables are constant-initialised, so these copies, made during dynamic
// initialisation, hold their start state.
const Settings kStartSettings = settings;
const auto kStartNodes = std::to_array(syn_nodes);

// Entries left on a stack (a run that ended early) release their pools.
void release_nest_pools() {
  for (NestEntry* e = ctx.nest_top; e != nullptr && e != &nest_root;) {
    NestEntry* parent = e->parent;
    if (e->marks & NestEntry::POOL_HEAD) std::free(e);
    e = parent;
  }
}

void release_box_pools() {
  for (BoxEntry* e = ctx.box_top; e != nullptr && e != &box_root;) {
    BoxEntry* parent = e->parent;
    if (e->flags & BoxEntry::POOL_HEAD) delete[] e;
    e = parent;
  }
}

void close_files() {
  if (ctx.src_file != nullptr) std::fclose(ctx.src_file);
  run_files_reset();
}

void release_buffers() {
  for (char* buffer : {ctx.line_buf, ctx.work_line, ctx.frame_line}) std::free(buffer);
}

}  // namespace

void run_reset() {
  release_nest_pools();
  release_box_pools();
  close_files();
  release_buffers();
  ctx = RunCtx{};
  nest_root = NestEntry{};
  fscan_reset();
  macro_reset();
  box_root = BoxEntry{};
  settings = kStartSettings;
  std::copy(kStartNodes.begin(), kStartNodes.end(), std::begin(syn_nodes));
  reset_options();
  console_reset(legacy_console());
}

}  // namespace kelt
