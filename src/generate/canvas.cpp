#include "generate/canvas.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "analysis/syntax_graph.h"
#include "generate/box_entry.h"
#include "generate/generate.h"
#include "run/context.h"
#include "run/messages.h"
#include "run/settings.h"
#include "workfile/workfile.h"
#include "workfile/write_behind.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

// The drawing's lines wait here in loads of this many bytes; the columns
// drawn side by side rewrite recent lines in memory.
constexpr int64_t kLineCache = 1024 * 1024;
char line_cache[kLineCache];
WriteBehind lines(line_cache, kLineCache);

WriteBehind& output() {
  if (lines.handle() != ctx.nas_handle) lines.use(ctx.nas_handle, "write-1");
  return lines;
}

// Seeks the output to offset from its start, or to its end for a negative
// offset; any other result is fatal.
void seek_output(int64_t offset) {
  off_t got = offset >= 0 ? ::lseek(ctx.nas_handle, offset, ctx.whence_start)
                          : ::lseek(ctx.nas_handle, 0, ctx.whence_end);
  if (offset >= 0 ? got != offset : got < 0) fatal_sys_error("lseek", kExitFatal);
}

int64_t column_of(const char* pos) { return pos - ctx.work_line; }

// The line exists, but not yet across box b: renew it from the outermost box
// that has not reached it yet, keeping the columns drawn left of that box.
int64_t renewal_start(const BoxEntry& b, int64_t n) {
  const BoxEntry* e = &b;
  while (e->parent != nullptr && n > e->parent->max_line) e = e->parent;
  int64_t start = ctx.seg_col < e->left + 1 ? e->left : e->left + 1;
  return std::clamp<int64_t>(start, 0, ctx.line_len);
}

// Copies up to room characters of the text into work_line from col on,
// stopping at a line feed; returns the column after the last one. Only the
// characters that fall into the drawable part of the line are stored.
int64_t copy_text_run(const char*& p, int64_t& n, int64_t room, int64_t col) {
  int64_t len = std::min(n, room);
  if (len <= 0) return col;
  if (const void* lf = std::memchr(p, '\n', static_cast<size_t>(len)))
    len = static_cast<const char*>(lf) - p;
  int64_t from = std::max<int64_t>(col, 0);
  int64_t to = std::min(col + len, drawable_end());
  if (from < to) std::memcpy(ctx.work_line + from, p + (from - col), static_cast<size_t>(to - from));
  p += len;
  n -= len;
  return col + len;
}

// A rule over the columns from first to before end: where a vertical line
// of the frame met it, a joint, elsewhere a horizontal line; the frame's
// lines end there.
void draw_rule_across(int64_t first, int64_t end) {
  const Settings& s = settings;
  char* __restrict work = ctx.work_line;
  char* __restrict frame = ctx.frame_line;
  const char horiz = s.ch_horiz;
  const char joint = s.ch_joint;
  for (int64_t c = first; c < end; ++c) {
    work[c] = frame[c] == ' ' ? horiz : joint;
    frame[c] = ' ';
  }
}

void set_text_area_to(BoxEntry& b, int64_t col, int64_t width) {
  b.text_col = col;
  b.text_width = width;
}

// Places the condition (or expression) text that follows a label: its first
// part on the label's line, the rest below it in the continuation area.
void place_label_text(BoxEntry& b, int64_t label_len) {
  const Settings& s = settings;
  int64_t room = b.width - label_len - s.cont_indent - s.text_gap;
  if (b.max_line < ctx.out_line) b.max_line = ctx.out_line;
  if (ctx.next_len < room) room = ctx.next_len;
  wrk_read_next();
  int64_t k = 0;
  while (k < room && ctx.line_buf[k] != '\n') ++k;
  // With no room beside the label nothing goes back onto its line, so the
  // text below cannot overwrite the label.
  if (k > 0) {
    --ctx.out_line;
    set_text_area_to(b, b.text_col + s.text_indent + label_len,
                  b.text_width - s.text_indent - label_len);
    ctx.put_text = ctx.line_buf;
    ctx.text_len = k;
    put_text_box();
  }
  set_text_area_to(b, b.left + s.text_indent + s.cont_indent,
                b.width - s.text_indent - s.cont_indent - s.text_gap);
  if (ctx.rec_len - k > 0) {
    ctx.put_text = ctx.line_buf + k;
    ctx.text_len = ctx.rec_len - k;
    put_text_box();
  }
}

}  // namespace

int64_t drawable_end() { return ctx.line_len - 3; }

void put_at(char* line, int64_t col, char c) {
  if (col >= 0 && col < drawable_end()) line[col] = c;
}

void copy_frame() { std::memcpy(ctx.work_line, ctx.frame_line, static_cast<size_t>(ctx.line_len)); }

void set_segment(int64_t col) {
  ctx.seg_col = std::clamp<int64_t>(col, 0, ctx.line_len);
  ctx.seg_start = ctx.work_line + ctx.seg_col;
}

void end_segment(int64_t col) { ctx.seg_end = ctx.work_line + std::clamp<int64_t>(col, 0, drawable_end()); }

void put_line() {
  const BoxEntry& b = *ctx.box_top;
  int64_t n = ++ctx.out_line;
  int64_t from = 0;
  int64_t to = ctx.line_len;
  bool fresh = false;  // the line is new to the file
  if (n <= b.max_line) {
    from = ctx.seg_col;
    to = column_of(ctx.seg_end);
  } else if (n > ctx.file_lines) {
    ctx.file_lines = n;
    fresh = true;
  } else {
    from = renewal_start(b, n);
  }
  // a segment that ends before it begins writes nothing
  if (to <= from) return;
  int64_t offset = (n - 1) * ctx.line_len + from + ctx.out_base;
  if (fresh)
    output().append(offset, ctx.work_line, to);
  else
    output().rewrite(offset, ctx.work_line + from, to - from);
}

// The lines that wait go out first, so that the end string lands behind the
// last line and every failure is reported in the order of the file.
void put_control() {
  output().drain();
  int64_t len = static_cast<int64_t>(std::strlen(ctx.ctl_put));
  if (len == 0) return;
  seek_output(ctx.ctl_pos);
  if (!write_all(ctx.nas_handle, ctx.ctl_put, len)) fatal_sys_error("write-2", kExitFatal);
  ctx.out_base += len;
}

void put_rule() {
  BoxEntry& b = *ctx.box_top;
  const Settings& s = settings;
  copy_frame();
  set_segment(b.left);
  put_at(ctx.work_line, b.left, s.ch_joint);
  draw_rule_across(std::max<int64_t>(b.left + 1, 0), std::min(b.left + b.width, drawable_end()));
  put_at(ctx.work_line, b.left + b.width, s.ch_joint);
  end_segment(b.left + b.width + 1);
  put_line();
  b.flags = static_cast<uint8_t>((b.flags | BoxEntry::RULED) & ~BoxEntry::RULE_DUE);
}

void put_text_box() {
  BoxEntry& b = *ctx.box_top;
  if (b.flags & BoxEntry::RULE_DUE) {
    if (b.flags & BoxEntry::RULED)
      b.flags &= static_cast<uint8_t>(~BoxEntry::RULE_DUE);
    else
      put_rule();
  }
  // no character fits a box without text width: the text is dropped
  if (b.text_width <= 0) return;
  const char* p = ctx.put_text;
  int64_t n = ctx.text_len;
  set_segment(b.text_col);
  bool blank_first = false;  // a cut line goes on with one blank
  while (n > 0 || blank_first) {
    copy_frame();
    int64_t room = b.text_width;
    int64_t col = b.text_col;
    if (blank_first) {
      put_at(ctx.work_line, col++, ' ');
      --room;
      blank_first = false;
    }
    col = copy_text_run(p, n, room, col);
    if (col > b.text_col) {
      end_segment(col);
      put_line();
      b.flags &= static_cast<uint8_t>(~BoxEntry::RULED);
    }
    if (n == 0) break;
    if (*p == '\n') {
      ++p;
      --n;
      continue;
    }
    while (n > 0 && *p == ' ') {
      ++p;
      --n;
    }
    // in a text width of 1 the blank would fill every line: none is put back
    blank_first = b.text_width > 1;
  }
}

void put_label() {
  BoxEntry& b = *ctx.box_top;
  const char* label = ctx.label_node != nullptr ? ctx.label_node->text : "";
  int64_t len = static_cast<int64_t>(std::strlen(label));
  std::memcpy(ctx.line_buf, label, static_cast<size_t>(len));
  ctx.put_text = ctx.line_buf;
  ctx.text_len = len;
  put_text_box();
  if (ctx.next_type == kRecText) {
    place_label_text(b, len);
  } else {
    const Settings& s = settings;
    set_text_area_to(b, b.left + s.cont_indent, b.width - s.cont_indent - s.text_gap);
  }
}

}  // namespace kelt
