#include "generate/source_lines.h"

#include "run/context.h"
#include "workfile/line_map.h"
#include "workfile/workfile.h"

namespace kelt {

void put_source_lines(std::string& out, const char* text, int64_t n) {
  const RunCtx& ctx = run_ctx;
  if (!lmap_is_open() || n <= 0 || text < ctx.line_buf || text + n > ctx.line_buf + kLineBufSize)
    return;
  // the payload read last ends where the next record's header begins
  int64_t payload = ctx.wrk_pos - ctx.rec_len - kHeaderSize;
  int64_t at = payload + (text - ctx.line_buf);
  int64_t first = lmap_line(at);
  int64_t last = lmap_line(at + n - 1);
  if (first <= 0) return;
  out += " data-line=\"" + std::to_string(first) + "\" data-end=\"" + std::to_string(last) + '"';
}

}  // namespace kelt
