/*
 * Maps text that still lies in the run's line buffer back to its place in the workfile, and from
 * there through the line map to source lines. Everything rests on the record read last, so ask
 * before another record is read.
 */
#include "generate/source_lines.h"

#include "base/context.h"
#include "workfile/line_map.h"
#include "workfile/workfile.h"

namespace kelt {

namespace {

// the payload read last ends where the next record's header begins
int64_t payload_pos(const Workfile& w) { return w.pos - w.rec_len - kHeaderSize; }

}  // namespace

int64_t record_source_line(Run& run) {
  LineMap& lines = run.files.lines;
  return lmap_is_open(lines) ? lmap_line(lines, payload_pos(run.files.workfile)) : 0;
}

int64_t record_offset(const Run& run, const char* text, int64_t n) {
  const char* line_buf = run.ctx.line_buf;
  // Text copied elsewhere, such as into a string, has no offset: only a pointer into line_buf can
  // be turned into one.
  if (n <= 0 || text < line_buf || text + n > line_buf + kLineBufSize) return -1;
  return payload_pos(run.files.workfile) + (text - line_buf);
}

SourceSpan source_span(Run& run, const char* text, int64_t n) {
  LineMap& lines = run.files.lines;
  int64_t at = record_offset(run, text, n);
  if (!lmap_is_open(lines) || at < 0) return {};
  // The last byte is looked up, not the one behind it: 10 bytes at offset 500 give the lines of
  // 500 and 509.
  SourceSpan s{lmap_line(lines, at), lmap_line(lines, at + n - 1)};
  return s.first > 0 ? s : SourceSpan{};
}

void put_source_lines(std::string& out, const SourceSpan& s) {
  if (s.first <= 0) return;
  out += " data-line=\"" + std::to_string(s.first) + "\" data-end=\"" + std::to_string(s.last) + '"';
}

}  // namespace kelt
