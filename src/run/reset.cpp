#include "run/reset.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "analysis/analyse.h"
#include "analysis/control_macro.h"
#include "analysis/function_scan.h"
#include "analysis/syntax_graph.h"
#include "generate/functions.h"
#include "generate/generation_state.h"
#include "run/context.h"
#include "run/messages.h"
#include "run/names.h"
#include "run/run_files.h"
#include "run/settings.h"
#include "site/site_run.h"
#include "workfile/comment_map.h"
#include "workfile/line_map.h"
#include "workfile/workfile.h"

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

void close_files() {
  if (ctx.src_file != nullptr) std::fclose(ctx.src_file);
  if (ctx.wrk_handle >= 0) ::close(ctx.wrk_handle);
  if (ctx.nas_handle >= 0) drop_output();
}

void release_buffers() {
  for (char* buffer : {ctx.line_buf, ctx.wbuf.base, ctx.text_buf, ctx.msg_buf}) std::free(buffer);
}

}  // namespace

void run_reset() {
  release_nest_pools();
  // before the output closes: the lines that wait still go to it
  reset_legacy_generation();
  close_files();
  wrk_forget();
  release_buffers();
  ctx = RunCtx{};
  nest_root = NestEntry{};
  fscan_reset();
  lmap_close();
  cmap_close();
  macro_reset();
  settings = kStartSettings;
  std::copy(kStartNodes.begin(), kStartNodes.end(), std::begin(syn_nodes));
  set_output_dir("");
  set_whole_stem("");
  fn_reset();
  site_reset();
  set_console_sync(nullptr);
}

}  // namespace kelt
