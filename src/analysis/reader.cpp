#include "analysis/reader.h"

#include <cstdint>
#include <cstdio>

#include "run/context.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

// Room for the characters of one piece; the last byte holds the terminator.
constexpr int64_t kPieceMax = kLineBufSize - 1;

// The next character of the source; a CR directly followed by LF arrives as
// one LF, a lone CR stays a character. The source stream belongs to this run
// alone, so it is read without the stream lock, straight from its buffer.
int next_char(FILE* f) {
  int c = getc_unlocked(f);
  if (c != '\r') return c;
  int after = getc_unlocked(f);
  if (after == '\n') return '\n';
  if (after != EOF) std::ungetc(after, f);
  return c;
}

}  // namespace

// A piece ends after a line feed or after 1999 characters. A zero byte is
// stored like any other and so ends the line text where it stands.
void src_read_line() {
  int c = next_char(ctx.src_file);
  if (c == EOF) {
    ctx.src_eof = 1;
    return;
  }
  int64_t n = 0;
  for (;;) {
    ctx.line_buf[n++] = static_cast<char>(c);
    if (c == '\n' || n == kPieceMax) break;
    c = next_char(ctx.src_file);
    if (c == EOF) break;
  }
  ctx.line_buf[n] = '\0';
  ++ctx.line_no;
  ctx.src_pos = ctx.line_buf;
  ctx.text_state = kStateLineStart;
  ctx.line_marks = 0;
}

}  // namespace kelt
