#include "base/context.h"

#include <cstdlib>

#include "analysis/syntax_graph.h"
#include "base/messages.h"
#include "base/settings.h"
#include "workfile/workfile.h"

namespace kelt {

RunCtx run_ctx;

namespace {

RunCtx& ctx = run_ctx;

struct AllocStep {
  int number;
  size_t size;
  char** field;
};

void copy_settings() {
  ctx.label_colon = settings.colon;
  ctx.form_opts = settings.form_opts;
  ctx.ctl_start = settings.ctl_table[kCtlStart];
  ctx.ctl_end = settings.ctl_table[kCtlEnd];
  ctx.ctl_page = settings.ctl_table[kCtlPage];
  ctx.page_width = settings.page_width;
  ctx.nas_mode = settings.nas_mode;
  ctx.char_class = char_class.data();
  ctx.succ_list = ctx.code_list;
}

void fail_step(int step) {
  ctx.init_step = static_cast<int16_t>(step);
  print_fmt(err_text(kErrAlloc), "malloc", step);
  ctx.run_status = kStatusEnded;
}

}  // namespace

int ctx_init() {
  copy_settings();
  char* wbuf_base = nullptr;
  // ORDER STEPS: the step numbers are the ones reported on failure.
  const AllocStep steps[] = {
      {1, kLineBufSize, &ctx.line_buf},
      {2, kWbufSize, &wbuf_base},
      {5, kTextBufSize, &legacy_console().text_buf},
      {5, kMsgBufSize, &legacy_console().msg_buf},
  };
  for (const AllocStep& step : steps) {
    *step.field = static_cast<char*>(std::malloc(step.size));
    if (*step.field == nullptr) {
      fail_step(step.number);
      return step.number;
    }
  }
  ctx.line_buf[0] = '\0';
  ctx.src_pos = ctx.line_buf;
  legacy_workfile().wbuf = {wbuf_base, wbuf_base + 3, wbuf_base + 3, wbuf_base + kWbufSize};
  ctx.run_status = 0;
  return 0;
}

}  // namespace kelt
