#include "files/run.h"

#include <cstdlib>

namespace kelt {
namespace {

struct AllocStep {
  int number;
  size_t size;
  char** field;
};

void fail_step(Run& run, int step) {
  print_fmt(run.con, err_text(run.con, kErrAlloc), "malloc", step);
  run.ctx.run_status = kStatusEnded;
}

}  // namespace

int ctx_init(Run& run) {
  char* wbuf_base = nullptr;
  // ORDER STEPS: the step numbers are the ones reported on failure.
  const AllocStep steps[] = {
      {1, kLineBufSize, &run.ctx.line_buf},
      {2, kWbufSize, &wbuf_base},
      {5, kTextBufSize, &run.con.text_buf},
      {5, kMsgBufSize, &run.con.msg_buf},
  };
  for (const AllocStep& step : steps) {
    // the console's buffers are the command's: made by its first run
    if (*step.field != nullptr) continue;
    *step.field = static_cast<char*>(std::malloc(step.size));
    if (*step.field == nullptr) {
      fail_step(run, step.number);
      return step.number;
    }
  }
  run.ctx.line_buf[0] = '\0';
  run.files.workfile.wbuf = {wbuf_base, wbuf_base + 3, wbuf_base + 3, wbuf_base + kWbufSize};
  run.ctx.run_status = 0;
  return 0;
}

}  // namespace kelt
