#include "generate/headers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "analysis/syntax_graph.h"
#include "generate/canvas.h"
#include "generate/column_stack.h"
#include "run/context.h"
#include "run/settings.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

constexpr uint8_t kIdDefault = 26;

bool empty_absolute() { return (ctx.out_flags & kEmptyAbsolute) != 0; }

// The column of the drawing's right border.
int64_t right_border() { return box_root.left + box_root.width; }

// Draws a header line into work_line from left to right. A label pushed
// right by a narrow column stops before the drawing's right border, and only
// a joint may stand on the border itself, so the line end stays whole.
struct Pen {
  int64_t col;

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

// The branch header: "+-T---+-F---+" from the then column's left border to
// the if box's right border.
void draw_branch_header(const BoxEntry& t, const BoxEntry& i) {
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

// Follows the link of the case record to the next one of the switch. A chain
// only runs forward through the file and ends at a record that cannot be
// read, so a damaged link cannot make it loop.
bool next_case(int64_t link, int64_t& at) {
  if (link <= at) return false;
  at = link;
  ctx.wrk_pos = link;
  return wrk_reread_struct();
}

// The case header: one label per case record of the switch, each column's
// border at the share of the running sums, so that rounding does not add up.
void draw_case_header(BoxEntry& k) {
  const Settings& s = settings;
  int64_t saved = ctx.wrk_pos;
  int64_t at = saved - kStructRecordSize - kHeaderSize;  // the current record
  copy_frame();
  set_segment(k.left);
  Pen pen{k.left};
  pen.put(s.ch_joint);
  int64_t sum_i = 0, sum_b = 0, sum_e = 0;
  for (int64_t number = 1;; ++number) {
    StructPayload r = decode_struct(ctx.line_buf);
    sum_i += r.n_indent;
    sum_b += r.n_block;
    sum_e += r.n_empty;
    int64_t end = share_of(sum_i, sum_b, sum_e);
    if (!(k.flags & BoxEntry::COLS_SET)) {
      k.width = end;
      k.text_width = end - s.text_indent - s.text_gap;
      k.flags |= BoxEntry::COLS_SET;
    }
    pen.put(s.ch_horiz);
    const SynNode* n = node_at(r.node);
    char number_text[24];
    std::snprintf(number_text, sizeof number_text, "%lld", static_cast<long long>(number));
    pen.text(n != nullptr && n->id == kIdDefault ? label_default() : number_text);
    pen.run_to(s.ch_horiz, k.left + end);
    pen.put(s.ch_joint);
    put_at(ctx.frame_line, k.left + end, s.ch_vert);
    if (!next_case(r.link_pos, at)) break;
  }
  end_segment(pen.col);
  put_line();
  ctx.wrk_pos = saved;
  wrk_seek();
  k.start_line = ctx.out_line;
}

}  // namespace

int64_t share_of(int64_t n_indent, int64_t n_block, int64_t n_empty) {
  const Settings& s = settings;
  int64_t t = n_block * s.block_size + (empty_absolute() ? 0 : n_empty * s.empty_size);
  // a structure without weight gives every part its fixed columns only
  int64_t quotient = ctx.split_weight != 0 ? t * ctx.split_room / ctx.split_weight : 0;
  return n_indent * s.indent_step + quotient + (empty_absolute() ? n_empty * s.empty_size : 0);
}

void open_branch_box() {
  const Settings& s = settings;
  const BoxEntry& e = *ctx.box_top;
  StructPayload r = decode_struct(ctx.line_buf);
  ctx.split_weight = int64_t{r.n_block} * s.block_size;
  ctx.split_room = e.width - int64_t{r.n_indent} * s.indent_step;
  int64_t empty = int64_t{r.n_empty} * s.empty_size;
  if (empty_absolute())
    ctx.split_room -= empty;
  else
    ctx.split_weight += empty;
  box_push();
  ctx.label_node = ctx.box_top->node;
  put_label();
}

void open_then_column() {
  const Settings& s = settings;
  StructPayload r = decode_struct(ctx.line_buf);
  int64_t share = share_of(r.n_indent, r.n_block, r.n_empty);
  const BoxEntry& i = *ctx.box_top;
  box_push();
  BoxEntry& t = *ctx.box_top;
  t.max_line = t.start_line;
  t.flags |= BoxEntry::RULED | BoxEntry::CHAINED;
  t.width = share;
  draw_branch_header(t, i);
  set_text_area(t);
  t.start_line = ctx.out_line;
  put_at(ctx.frame_line, t.left + t.width, s.ch_vert);
}

void open_case_column() {
  if (ctx.box_top->flags & BoxEntry::COLS_SET) {
    box_push_beside();
    return;
  }
  box_push();
  BoxEntry& k = *ctx.box_top;
  draw_case_header(k);
  k.max_line = k.start_line;
  k.flags |= BoxEntry::RULED | BoxEntry::CHAINED;
}

}  // namespace kelt
