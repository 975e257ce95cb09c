#include "analysis/reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/context.h"
#include "run/messages.h"
#include "workfile/line_map.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

constexpr int kExitNoFile = 2;

[[noreturn]] void source_unreadable() {
  print_sys_error("read");
  print_err(kErrSourceOpen);
  std::exit(kExitNoFile);
}

// Room for the characters of one piece; the last byte holds the terminator.
constexpr int64_t kPieceMax = kLineBufSize - 1;

// The source passes through this block, read in large pieces, so that a
// line is found and copied run by run instead of character by character.
struct SourceBlock {
  static constexpr size_t kSize = 64 * 1024;
  char bytes[kSize];
  const char* pos = bytes;
  const char* end = bytes;

  // false at the end of the source; a source that cannot be read further
  // ends the run, since a drawing of its first part would pass for whole
  bool fill() {
    if (pos != end) return true;
    size_t n = std::fread(bytes, 1, kSize, ctx.src_file);
    if (n == 0 && std::ferror(ctx.src_file)) source_unreadable();
    pos = bytes;
    end = bytes + n;
    return n > 0;
  }
};
SourceBlock block;

// Takes the CR at pos: with a LF directly behind it the two arrive as one LF,
// a lone CR stays a character.
char take_cr() {
  ++block.pos;
  if (block.fill() && *block.pos == '\n') {
    ++block.pos;
    return '\n';
  }
  return '\r';
}

// Copies the characters before the next CR or LF, at most room of them, into
// line; returns how many.
int64_t copy_run(char* line, int64_t room) {
  const char* from = block.pos;
  const char* stop = from + std::min<int64_t>(room, block.end - from);
  auto len = static_cast<size_t>(stop - from);
  auto* lf = static_cast<const char*>(std::memchr(from, '\n', len));
  if (lf != nullptr) len = static_cast<size_t>(lf - from);
  auto* cr = static_cast<const char*>(std::memchr(from, '\r', len));
  const char* p = cr != nullptr ? cr : from + len;
  std::memcpy(line, from, static_cast<size_t>(p - from));
  block.pos = p;
  return p - from;
}

}  // namespace

void src_reader_start() { block.pos = block.end = block.bytes; }

// A piece ends after a line feed or after 1999 characters. A zero byte is
// stored like any other and so ends the line text where it stands.
void src_read_line() {
  if (!block.fill()) {
    ctx.src_eof = 1;
    return;
  }
  char* line = ctx.line_buf;
  int64_t n = 0;
  while (n < kPieceMax && block.fill()) {
    n += copy_run(line + n, kPieceMax - n);
    if (n == kPieceMax || block.pos == block.end) continue;
    char c = *block.pos == '\r' ? take_cr() : *block.pos++;
    line[n++] = c;
    if (c == '\n') break;
  }
  line[n] = '\0';
  ++ctx.line_no;
  if (lmap_is_open()) lmap_piece(wrk_text_pos(), n > 0 && line[n - 1] == '\n');
  ctx.src_pos = ctx.line_buf;
  ctx.text_state = kStateLineStart;
  ctx.line_marks = 0;
}

}  // namespace kelt
