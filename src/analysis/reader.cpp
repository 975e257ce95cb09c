#include "analysis/reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "analysis/analysis_state.h"
#include "base/exit_codes.h"
#include "base/failure.h"
#include "base/context.h"
#include "base/messages.h"
#include "workfile/line_map.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

[[noreturn]] void source_unreadable(Analysis& a) {
  print_sys_error(a.run.con, "read");
  print_err(a.run.con, kErrSourceOpen);
  fail_run(kExitNoFile);
}

// Room for the characters of one piece; the last byte holds the terminator.
constexpr int64_t kPieceMax = kLineBufSize - 1;

// false at the end of the source; a source that cannot be read further
// ends the run, since a drawing of its first part would pass for whole
bool fill(Analysis& a) {
  SourceBlock& block = a.block;
  if (block.pos != block.end) return true;
  size_t n = std::fread(block.bytes, 1, SourceBlock::kSize, a.run.ctx.src_file);
  if (n == 0 && std::ferror(a.run.ctx.src_file)) source_unreadable(a);
  block.pos = block.bytes;
  block.end = block.bytes + n;
  return n > 0;
}

// Takes the CR at pos: with a LF directly behind it the two arrive as one LF,
// a lone CR stays a character.
char take_cr(Analysis& a) {
  SourceBlock& block = a.block;
  ++block.pos;
  if (fill(a) && *block.pos == '\n') {
    ++block.pos;
    return '\n';
  }
  return '\r';
}

// A zero byte is read as a blank: it would end the line text where it stands.
void blank_zero_bytes(char* p, int64_t n) {
  char* end = p + n;
  while ((p = static_cast<char*>(std::memchr(p, '\0', static_cast<size_t>(end - p)))) != nullptr) *p++ = ' ';
}

// Copies the characters before the next CR or LF, at most room of them, into
// line; returns how many.
int64_t copy_run(SourceBlock& block, char* line, int64_t room) {
  const char* from = block.pos;
  const char* stop = from + std::min<int64_t>(room, block.end - from);
  auto len = static_cast<size_t>(stop - from);
  auto* lf = static_cast<const char*>(std::memchr(from, '\n', len));
  if (lf != nullptr) len = static_cast<size_t>(lf - from);
  auto* cr = static_cast<const char*>(std::memchr(from, '\r', len));
  const char* p = cr != nullptr ? cr : from + len;
  std::memcpy(line, from, static_cast<size_t>(p - from));
  blank_zero_bytes(line, p - from);
  block.pos = p;
  return p - from;
}

}  // namespace

void src_reader_start(Analysis& a) { a.block.pos = a.block.end = a.block.bytes; }

// A piece ends after a line feed or after 1999 characters.
void src_read_line(Analysis& a) {
  SourceBlock& block = a.block;
  if (!fill(a)) {
    a.src_eof = 1;
    return;
  }
  char* line = a.run.ctx.line_buf;
  int64_t n = 0;
  while (n < kPieceMax && fill(a)) {
    n += copy_run(block, line + n, kPieceMax - n);
    if (n == kPieceMax || block.pos == block.end) continue;
    char c = *block.pos == '\r' ? take_cr(a) : *block.pos++;
    line[n++] = c;
    if (c == '\n') break;
  }
  line[n] = '\0';
  ++a.line_no;
  LineMap& lines = a.run.files.lines;
  if (lmap_is_open(lines))
    lmap_piece(lines, wrk_text_pos(a.run.files.workfile), n > 0 && line[n - 1] == '\n');
  a.src_pos = a.run.ctx.line_buf;
  a.text_state = kStateLineStart;
  a.line_marks = 0;
}

}  // namespace kelt
