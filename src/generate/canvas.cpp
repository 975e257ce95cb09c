#include "generate/canvas.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/console_texts.h"
#include "base/exit_codes.h"
#include "generate/box_entry.h"
#include "generate/cells.h"
#include "base/display_width.h"
#include "generate/drawing.h"
#include "base/context.h"
#include "base/messages.h"
#include "files/run.h"
#include "files/run_files.h"
#include "base/settings.h"
#include "workfile/write_behind.h"

namespace kelt {
namespace {

WriteBehind& output(Generation& g) {
  Canvas& c = g.canvas;
  if (c.lines.handle() != g.run.ctx.nas_handle) {
    c.lines.use(g.run.ctx.nas_handle, "write-1");
    c.bound = file_bound(g.run.ctx.src_name);
  }
  return c.lines;
}

// Seeks the output to offset from its start, or to its end for a negative
// offset; any other result is fatal.
void seek_output(Run& run, int64_t offset) {
  off_t got = offset >= 0 ? ::lseek(run.ctx.nas_handle, offset, run.settings.whence_start)
                          : ::lseek(run.ctx.nas_handle, 0, run.settings.whence_end);
  if (offset >= 0 ? got != offset : got < 0) fatal_sys_error(run.con, "lseek", kExitFatal);
}

int64_t column_of(const Canvas& c, const char* pos) { return pos - c.work_line; }

// The line exists, but not yet across box b: renew it from the outermost box
// that has not reached it yet, keeping the columns drawn left of that box.
int64_t renewal_start(const Canvas& c, const BoxEntry& b, int64_t n) {
  const BoxEntry* e = &b;
  while (e->parent != nullptr && n > e->parent->max_line) e = e->parent;
  int64_t start = c.seg_col < e->left + 1 ? e->left : e->left + 1;
  return std::clamp<int64_t>(start, 0, c.line_len);
}

// A rule over the columns from first to before end: where a vertical line
// of the frame met it, a joint, elsewhere a horizontal line; the frame's
// lines end there.
void draw_rule_across(const Settings& s, Canvas& c, int64_t first, int64_t end) {
  char* __restrict work = c.work_line;
  char* __restrict frame = c.frame_line;
  const char horiz = s.ch_horiz;
  const char joint = s.ch_joint;
  for (int64_t col = first; col < end; ++col) {
    work[col] = frame[col] == ' ' ? horiz : joint;
    frame[col] = ' ';
  }
}

}  // namespace

int64_t drawable_end(const Canvas& c) { return c.line_len - 3; }

void put_at(const Canvas& c, char* line, int64_t col, char ch) {
  if (col >= 0 && col < drawable_end(c)) line[col] = ch;
}

void copy_frame(Canvas& c) { std::memcpy(c.work_line, c.frame_line, static_cast<size_t>(c.line_len)); }

void set_segment(Canvas& c, int64_t col) {
  c.seg_col = std::clamp<int64_t>(col, 0, c.line_len);
  c.seg_start = c.work_line + c.seg_col;
}

void end_segment(Canvas& c, int64_t col) { c.seg_end = c.work_line + std::clamp<int64_t>(col, 0, drawable_end(c)); }

void put_line(Generation& g) {
  Canvas& c = g.canvas;
  const BoxEntry& b = *g.stack.top;
  int64_t n = ++c.out_line;
  int64_t from = 0;
  int64_t to = c.line_len;
  bool fresh = false;  // the line is new to the file
  if (n <= b.max_line) {
    from = c.seg_col;
    to = column_of(c, c.seg_end);
  } else if (n > c.file_lines) {
    c.file_lines = n;
    fresh = true;
  } else {
    from = renewal_start(c, b, n);
  }
  // a segment that ends before it begins writes nothing
  if (to <= from || !c.written) return;
  int64_t offset = (n - 1) * c.line_len + from + c.out_base;
  WriteBehind& out = output(g);
  // a little text drawn very wide and long must not fill the disk
  if (fresh && offset + to > c.bound) {
    out.drain();
    // as a write beyond a file-size limit
    fatal_past_bound(g.run.con, text(Text::kDrawingTooLarge), c.bound, kExitFatal);
  }
  if (fresh)
    out.append(offset, c.work_line, to);
  else
    out.rewrite(offset, c.work_line + from, to - from);
}

// The lines that wait go out first, so that the end string lands behind the
// last line and every failure is reported in the order of the file.
void put_control(Generation& g) {
  Canvas& c = g.canvas;
  if (!c.written) return;
  output(g).drain();
  int64_t len = static_cast<int64_t>(std::strlen(c.ctl_put));
  if (len == 0) return;
  seek_output(g.run, c.ctl_pos);
  if (!write_all(g.run.ctx.nas_handle, c.ctl_put, len))
    fatal_sys_error(g.run.con, "write-2", kExitFatal);
  c.out_base += len;
}

namespace {

// Draws into the line buffers from left to right. A label pushed right by a
// narrow column stops before the drawing's right border, and only a joint
// may stand on the border itself, so the line end stays whole.
struct Pen {
  Generation& g;
  int64_t col;

  int64_t right_border() const { return g.stack.root.left + g.stack.root.width; }
  void put(char c) { put_at(g.canvas, g.canvas.work_line, col++, c); }
  // the label, then the position moves on by the label's set width
  void label(const char* text, int64_t advance) {
    for (int64_t i = 0; text[i] != '\0' && col + i < right_border(); ++i)
      put_at(g.canvas, g.canvas.work_line, col + i, text[i]);
    col += advance;
  }
  void text(const char* s) { label(s, static_cast<int64_t>(std::strlen(s))); }
  // c in every column up to, not including, to
  void run_to(char c, int64_t to) {
    int64_t first = std::max<int64_t>(col, 0);
    int64_t last = std::min(to, right_border());
    if (first < last) std::memset(g.canvas.work_line + first, c, static_cast<size_t>(last - first));
    col = std::max(col, to);
  }
};

// The text drawing: every step is built in work_line from a copy of
// frame_line and written as the next output line; frame_line keeps the
// vertical lines that are open.
void rule(Generation& g, int64_t, const BoxEntry& b) {
  const Settings& s = g.run.settings;
  Canvas& c = g.canvas;
  copy_frame(c);
  set_segment(c, b.left);
  put_at(c, c.work_line, b.left, s.ch_joint);
  draw_rule_across(s, c, std::max<int64_t>(b.left + 1, 0), std::min(b.left + b.width, drawable_end(c)));
  put_at(c, c.work_line, b.left + b.width, s.ch_joint);
  end_segment(c, b.left + b.width + 1);
  put_line(g);
}

// The file offset of column col of the output line drawn next.
int64_t cell_offset(const Canvas& c, int64_t col) { return c.out_line * c.line_len + col + c.out_base; }

// A zero-width character goes with the character before it, which is kept
// aside from now on if it was not yet.
void put_zero_width(Generation& g, const char* p, int64_t n) {
  Canvas& c = g.canvas;
  if (c.last_col < 0 || c.last_col >= drawable_end(c)) return;
  if (cell_open(g) != cell_offset(c, c.last_col)) {
    cell_begin(g, cell_offset(c, c.last_col), c.work_line + c.last_col, 1);
    c.work_line[c.last_col] = kCellChar;
  }
  cell_add(g, p, n);
}

// Puts the characters of n bytes into work_line from col on; returns the
// column behind them. One byte of one column goes in as it is; a control
// character as a blank; a character of more bytes is kept aside behind its
// markers, or drawn as blanks where its columns do not all fit.
int64_t put_chars(Generation& g, int64_t col, const char* text, int64_t n) {
  Canvas& cv = g.canvas;
  if (is_plain(text, n)) {
    int64_t from = std::max<int64_t>(col, 0);
    int64_t to = std::min(col + n, drawable_end(cv));
    if (from < to) std::memcpy(cv.work_line + from, text + (from - col), static_cast<size_t>(to - from));
    if (n > 0) cv.last_col = col + n - 1;
    return col + n;
  }
  for (int64_t i = 0; i < n;) {
    TextChar c = text_char(text + i, n - i);
    if (c.width == 0) {
      put_zero_width(g, text + i, c.len);
    } else if (c.blank || (c.len > 1 && (col < 0 || col + c.width > drawable_end(cv)))) {
      for (int k = 0; k < c.width; ++k) put_at(cv, cv.work_line, col + k, ' ');
    } else if (c.len == 1) {
      put_at(cv, cv.work_line, col, text[i]);
    } else {
      cell_begin(g, cell_offset(cv, col), text + i, c.len);
      cv.work_line[col] = kCellChar;
      if (c.width == 2) cv.work_line[col + 1] = kCellMore;
    }
    if (c.width > 0) cv.last_col = col;
    col += c.width;
    i += c.len;
  }
  cells_piece_end(g);
  return col;
}

// Only the characters that fall into the drawable part of the line are
// stored. A piece for the line drawn last goes on behind what it holds.
void text(Generation& g, int64_t line, int64_t col, const char* text, int64_t n, bool lead_blank) {
  Canvas& c = g.canvas;
  bool more = line == c.out_line;
  if (more) {
    --c.out_line;
  } else {
    copy_frame(c);
    set_segment(c, lead_blank ? col - 1 : col);
    c.last_col = col - 1;
    if (lead_blank) put_at(c, c.work_line, col - 1, ' ');
  }
  int64_t end = put_chars(g, col, text, n);
  end_segment(c, more ? std::max(end, column_of(c, c.seg_end)) : end);
  put_line(g);
}

void bar_begin(Generation& g, int64_t, int64_t col) {
  put_at(g.canvas, g.canvas.frame_line, col, g.run.settings.ch_vert);
}
void bar_end(Generation& g, int64_t, int64_t col) { put_at(g.canvas, g.canvas.frame_line, col, ' '); }

// the interior and right border of d from the frame line: blanks with the
// vertical lines that are open there
void fill(Generation& g, const BoxEntry& d, int64_t n, int64_t end) {
  copy_frame(g.canvas);
  set_segment(g.canvas, d.left + 1);
  end_segment(g.canvas, end);
  while (n-- > 0) put_line(g);
}

// the boxes and their parts are the rules, bars and text drawn for them
void box_begin(Generation&, BoxKind, const BoxEntry&) {}
void box_end(Generation&, const BoxEntry&) {}
void no_step(Generation&) {}

// "+-T---+-F---+" from the then column's left border to the if box's right
// border.
void branch_header(Generation& g, int64_t, const BoxEntry& t, const BoxEntry& i) {
  const Settings& s = g.run.settings;
  copy_frame(g.canvas);
  set_segment(g.canvas, t.left);
  Pen pen{g, t.left};
  pen.put(s.ch_joint);
  pen.label(label_true(s), s.true_label_width);
  pen.run_to(s.ch_horiz, pen.col + t.width - s.true_label_width - 1);
  pen.put(s.ch_joint);
  pen.label(label_false(s), s.false_label_width);
  pen.run_to(s.ch_horiz, pen.col + i.width - t.width - s.false_label_width - 1);
  pen.put(s.ch_joint);
  end_segment(g.canvas, pen.col);
  put_line(g);
}

void case_header_begin(Generation& g, int64_t, const BoxEntry& k) {
  copy_frame(g.canvas);
  set_segment(g.canvas, k.left);
  Pen pen{g, k.left};
  pen.put(g.run.settings.ch_joint);
  g.canvas.case_col = pen.col;
}

// "-1----+": the label, then the rule up to the column's right border
void case_cell(Generation& g, const BoxEntry& k, int64_t end, const char* label, const char*, int64_t) {
  Pen pen{g, g.canvas.case_col};
  pen.put(g.run.settings.ch_horiz);
  pen.text(label);
  pen.run_to(g.run.settings.ch_horiz, k.left + end);
  pen.put(g.run.settings.ch_joint);
  g.canvas.case_col = pen.col;
}

void case_header_end(Generation& g) {
  end_segment(g.canvas, g.canvas.case_col);
  put_line(g);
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

// A line of the drawing is passed: the line drawn last moves on.
void count_line(Generation& g) {
  Canvas& c = g.canvas;
  c.file_lines = std::max(c.file_lines, ++c.out_line);
}

// A rule ends the frame's vertical lines inside b, as the text drawing's does.
void count_rule(Generation& g, int64_t, const BoxEntry& b) {
  Canvas& c = g.canvas;
  int64_t first = std::max<int64_t>(b.left + 1, 0);
  int64_t end = std::min(b.left + b.width, drawable_end(c));
  if (first < end) std::memset(c.frame_line + first, ' ', static_cast<size_t>(end - first));
  count_line(g);
}

constexpr Drawing kLineCount = {
    .rule = count_rule,
    // a piece for the line drawn last goes onto it
    .text = [](Generation& g, int64_t line, int64_t, const char*, int64_t,
               bool) { if (line != g.canvas.out_line) count_line(g); },
    .bar_begin = bar_begin,
    .bar_end = bar_end,
    .fill = [](Generation& g, const BoxEntry&, int64_t n, int64_t) {
      while (n-- > 0) count_line(g);
    },
    .box_begin = box_begin,
    .box_end = box_end,
    .text_begin = no_step,
    .text_end = no_step,
    .label_begin = no_step,
    .label_end = no_step,
    .branch_header = [](Generation& g, int64_t, const BoxEntry&, const BoxEntry&) { count_line(g); },
    .case_header_begin = [](Generation&, int64_t, const BoxEntry&) {},
    .case_cell = [](Generation&, const BoxEntry&, int64_t, const char*, const char*, int64_t) {},
    .case_header_end = count_line,
};

}  // namespace

const Drawing& text_drawing() { return kTextCanvas; }
const Drawing& line_count_drawing() { return kLineCount; }

}  // namespace kelt
