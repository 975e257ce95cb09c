#include "generate/canvas.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/exit_codes.h"
#include "generate/box_entry.h"
#include "generate/cells.h"
#include "generate/column_stack.h"
#include "generate/display_width.h"
#include "generate/drawing.h"
#include "generate/generate.h"
#include "run/context.h"
#include "run/messages.h"
#include "run/run_files.h"
#include "run/settings.h"
#include "workfile/write_behind.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

// The drawing's lines wait here in loads of this many bytes; the columns
// drawn side by side rewrite recent lines in memory.
constexpr int64_t kLineCache = 1024 * 1024;
char line_cache[kLineCache];
WriteBehind lines(line_cache, kLineCache);

// A little text drawn very wide and long must not fill the disk.
constexpr const char* kTooLarge = "Structogramm file passes its bound of %lld bytes";
int64_t bound = 0;

WriteBehind& output() {
  if (lines.handle() != ctx.nas_handle) {
    lines.use(ctx.nas_handle, "write-1");
    bound = file_bound();
  }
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
  WriteBehind& out = output();
  if (fresh && offset + to > bound) {
    out.drain();
    fatal_past_bound(kTooLarge, bound, kExitFatal);  // as a write beyond a file-size limit
  }
  if (fresh)
    out.append(offset, ctx.work_line, to);
  else
    out.rewrite(offset, ctx.work_line + from, to - from);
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

namespace {

// Draws into the line buffers from left to right. A label pushed right by a
// narrow column stops before the drawing's right border, and only a joint
// may stand on the border itself, so the line end stays whole.
struct Pen {
  int64_t col;

  static int64_t right_border() { return box_root.left + box_root.width; }
  void put(char c) { put_at(ctx.work_line, col++, c); }
  // the label, then the position moves on by the label's set width
  void label(const char* text, int64_t advance) {
    for (int64_t i = 0; text[i] != '\0' && col + i < right_border(); ++i)
      put_at(ctx.work_line, col + i, text[i]);
    col += advance;
  }
  void text(const char* s) { label(s, static_cast<int64_t>(std::strlen(s))); }
  // c in every column up to, not including, to
  void run_to(char c, int64_t to) {
    int64_t first = std::max<int64_t>(col, 0);
    int64_t last = std::min(to, right_border());
    if (first < last) std::memset(ctx.work_line + first, c, static_cast<size_t>(last - first));
    col = std::max(col, to);
  }
};

// The text drawing: every step is built in work_line from a copy of
// frame_line and written as the next output line; frame_line keeps the
// vertical lines that are open.
void rule(int64_t, const BoxEntry& b) {
  const Settings& s = settings;
  copy_frame();
  set_segment(b.left);
  put_at(ctx.work_line, b.left, s.ch_joint);
  draw_rule_across(std::max<int64_t>(b.left + 1, 0), std::min(b.left + b.width, drawable_end()));
  put_at(ctx.work_line, b.left + b.width, s.ch_joint);
  end_segment(b.left + b.width + 1);
  put_line();
}

// The file offset of column col of the output line drawn next.
int64_t cell_offset(int64_t col) { return ctx.out_line * ctx.line_len + col + ctx.out_base; }

// The column of the last character put on the line being drawn: the
// zero-width characters behind it stand on it.
int64_t last_col = -1;

// A zero-width character goes with the character before it, which is kept
// aside from now on if it was not yet.
void put_zero_width(const char* p, int64_t n) {
  if (last_col < 0 || last_col >= drawable_end()) return;
  if (cell_open() != cell_offset(last_col)) {
    cell_begin(cell_offset(last_col), ctx.work_line + last_col, 1);
    ctx.work_line[last_col] = kCellChar;
  }
  cell_add(p, n);
}

// Puts the characters of n bytes into work_line from col on; returns the
// column behind them. One byte of one column goes in as it is; a control
// character as a blank; a character of more bytes is kept aside behind its
// markers, or drawn as blanks where its columns do not all fit.
int64_t put_chars(int64_t col, const char* text, int64_t n) {
  if (is_plain(text, n)) {
    int64_t from = std::max<int64_t>(col, 0);
    int64_t to = std::min(col + n, drawable_end());
    if (from < to) std::memcpy(ctx.work_line + from, text + (from - col), static_cast<size_t>(to - from));
    if (n > 0) last_col = col + n - 1;
    return col + n;
  }
  for (int64_t i = 0; i < n;) {
    TextChar c = text_char(text + i, n - i);
    if (c.width == 0) {
      put_zero_width(text + i, c.len);
    } else if (c.blank || (c.len > 1 && (col < 0 || col + c.width > drawable_end()))) {
      for (int k = 0; k < c.width; ++k) put_at(ctx.work_line, col + k, ' ');
    } else if (c.len == 1) {
      put_at(ctx.work_line, col, text[i]);
    } else {
      cell_begin(cell_offset(col), text + i, c.len);
      ctx.work_line[col] = kCellChar;
      if (c.width == 2) ctx.work_line[col + 1] = kCellMore;
    }
    if (c.width > 0) last_col = col;
    col += c.width;
    i += c.len;
  }
  cells_piece_end();
  return col;
}

// Only the characters that fall into the drawable part of the line are
// stored. A piece for the line drawn last goes on behind what it holds.
void text(int64_t line, int64_t col, const char* text, int64_t n, bool lead_blank) {
  bool more = line == ctx.out_line;
  if (more) {
    --ctx.out_line;
  } else {
    copy_frame();
    set_segment(lead_blank ? col - 1 : col);
    last_col = col - 1;
    if (lead_blank) put_at(ctx.work_line, col - 1, ' ');
  }
  int64_t end = put_chars(col, text, n);
  end_segment(more ? std::max(end, column_of(ctx.seg_end)) : end);
  put_line();
}

void bar_begin(int64_t, int64_t col) { put_at(ctx.frame_line, col, settings.ch_vert); }
void bar_end(int64_t, int64_t col) { put_at(ctx.frame_line, col, ' '); }

// the interior and right border of d from the frame line: blanks with the
// vertical lines that are open there
void fill(const BoxEntry& d, int64_t n, int64_t end) {
  copy_frame();
  set_segment(d.left + 1);
  end_segment(end);
  while (n-- > 0) put_line();
}

// the boxes and their parts are the rules, bars and text drawn for them
void box_begin(BoxKind, const BoxEntry&) {}
void box_end(const BoxEntry&) {}
void no_step() {}

// "+-T---+-F---+" from the then column's left border to the if box's right
// border.
void branch_header(int64_t, const BoxEntry& t, const BoxEntry& i) {
  const Settings& s = settings;
  copy_frame();
  set_segment(t.left);
  Pen pen{t.left};
  pen.put(s.ch_joint);
  pen.label(label_true(), s.true_label_width);
  pen.run_to(s.ch_horiz, pen.col + t.width - s.true_label_width - 1);
  pen.put(s.ch_joint);
  pen.label(label_false(), s.false_label_width);
  pen.run_to(s.ch_horiz, pen.col + i.width - t.width - s.false_label_width - 1);
  pen.put(s.ch_joint);
  end_segment(pen.col);
  put_line();
}

Pen case_pen{0};  // the case header being drawn

void case_header_begin(int64_t, const BoxEntry& k) {
  copy_frame();
  set_segment(k.left);
  case_pen = Pen{k.left};
  case_pen.put(settings.ch_joint);
}

// "-1----+": the label, then the rule up to the column's right border
void case_cell(const BoxEntry& k, int64_t end, const char* label, const char*, int64_t) {
  case_pen.put(settings.ch_horiz);
  case_pen.text(label);
  case_pen.run_to(settings.ch_horiz, k.left + end);
  case_pen.put(settings.ch_joint);
}

void case_header_end() {
  end_segment(case_pen.col);
  put_line();
}

constexpr Drawing kTextCanvas = {
    .rule = rule,
    .text = text,
    .bar_begin = bar_begin,
    .bar_end = bar_end,
    .fill = fill,
    .box_begin = box_begin,
    .box_end = box_end,
    .text_begin = no_step,
    .text_end = no_step,
    .label_begin = no_step,
    .label_end = no_step,
    .branch_header = branch_header,
    .case_header_begin = case_header_begin,
    .case_cell = case_cell,
    .case_header_end = case_header_end,
};

}  // namespace

const Drawing& text_drawing() { return kTextCanvas; }

}  // namespace kelt
