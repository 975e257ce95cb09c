#include "generate/source_lines.h"

#include "base/context.h"
#include "workfile/line_map.h"
#include "workfile/workfile.h"

namespace kelt {

namespace {

// the payload read last ends where the next record's header begins
int64_t payload_pos() { return legacy_workfile().pos - legacy_workfile().rec_len - kHeaderSize; }

}  // namespace

int64_t record_source_line() { return lmap_is_open() ? lmap_line(payload_pos()) : 0; }

int64_t record_offset(const char* text, int64_t n) {
  const RunCtx& ctx = run_ctx;
  if (n <= 0 || text < ctx.line_buf || text + n > ctx.line_buf + kLineBufSize) return -1;
  return payload_pos() + (text - ctx.line_buf);
}

SourceSpan source_span(const char* text, int64_t n) {
  int64_t at = record_offset(text, n);
  if (!lmap_is_open() || at < 0) return {};
  SourceSpan s{lmap_line(at), lmap_line(at + n - 1)};
  return s.first > 0 ? s : SourceSpan{};
}

void put_source_lines(std::string& out, const SourceSpan& s) {
  if (s.first <= 0) return;
  out += " data-line=\"" + std::to_string(s.first) + "\" data-end=\"" + std::to_string(s.last) + '"';
}

}  // namespace kelt
