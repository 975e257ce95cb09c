#include "generate/column_stack.h"

#include <algorithm>
#include <new>

#include "analysis/node_ids.h"
#include "analysis/syntax_graph.h"
#include "base/exit_codes.h"
#include "base/failure.h"
#include "generate/drawing.h"
#include "generate/placement.h"
#include "base/context.h"
#include "base/messages.h"
#include "base/settings.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

constexpr uint8_t without(uint8_t flags, uint8_t bit) { return static_cast<uint8_t>(flags & ~bit); }

SynNode* record_node(const Run& run) { return node_at(decode_struct(run.ctx.line_buf).node); }

BoxEntry* open_pool(Generation& g) {
  ColumnStack& st = g.stack;
  BoxEntry* pool = new (std::nothrow) BoxEntry[kBoxPoolSize];
  if (pool == nullptr) {
    g.run.ctx.run_status = kStatusNoMemory;
    print_fmt(g.run.con, err_text(g.run.con, kErrAlloc), "malloc", 0);
    fail_run(kExitFatal);
  }
  st.limit = pool + kBoxPoolSize - 1;
  return pool;
}

// The slot after e, or the first slot of a new pool when e's pool is full;
// the entry in it starts with POOL_HEAD or with no flags.
BoxEntry* next_slot(Generation& g, BoxEntry* e) {
  BoxEntry* slot = e + 1 <= g.stack.limit ? e + 1 : nullptr;
  bool opened = slot == nullptr;
  if (opened) slot = open_pool(g);
  *slot = BoxEntry{};
  slot->flags = opened ? BoxEntry::POOL_HEAD : 0;
  return slot;
}

// The width of a column with left border left: the separator or border that
// the frame line holds first right of it.
int64_t width_to_border(const Canvas& c, int64_t left) {
  int64_t col = std::max<int64_t>(left + 1, 0);
  while (col < c.line_len && c.frame_line[col] == ' ') ++col;
  return col - left;
}

// Fills d down to line to, where the columns beside it end, up to the
// column end.
void fill_column(Generation& g, BoxEntry& d, int64_t to, int64_t end) {
  int64_t n = to - d.max_line;
  d.max_line = to;
  g.stack.top = &d;
  draw(g, &Drawing::fill, d, n, end);
}

// A loop box with its label (and condition) on top.
void open_labelled_box(Generation& g, BoxKind kind) {
  box_push(g);
  draw(g, &Drawing::box_begin, kind, *g.stack.top);
  g.place.label_node = g.stack.top->node;
  put_label(g);
}

}  // namespace

int64_t record_offset(const Run& run) { return run.files.workfile.pos - kStructRecordSize - kHeaderSize; }

void set_text_area(const Settings& s, BoxEntry& b) {
  b.text_col = b.left + s.text_indent;
  b.text_width = b.width - s.text_indent - s.text_gap;
}

void box_push(Generation& g) {
  BoxEntry* p = g.stack.top;
  p->max_line = g.canvas.out_line;
  BoxEntry* n = next_slot(g, p);
  n->parent = p;
  n->node = record_node(g.run);
  n->record = record_offset(g.run);
  // a box opened directly under a rule needs no rule of its own
  n->flags |= (p->flags & BoxEntry::RULED) ? BoxEntry::RULED : BoxEntry::RULE_DUE;
  n->left = p->left;
  n->width = p->width;
  set_text_area(g.run.settings, *n);
  n->start_line = g.canvas.out_line;
  n->max_line = p->max_line;
  g.stack.top = n;
}

void box_push_beside(Generation& g) {
  BoxEntry* s = g.stack.top;
  s->max_line = g.canvas.out_line;
  BoxEntry* n = next_slot(g, s);
  uint8_t pool_head = n->flags;
  *n = *s;
  n->node = record_node(g.run);
  n->record = record_offset(g.run);
  n->parent = s;
  n->flags = without(s->flags, BoxEntry::POOL_HEAD | BoxEntry::FRAMED) | pool_head | BoxEntry::RULED;
  n->left = s->left + s->width;
  n->width = width_to_border(g.canvas, n->left);
  set_text_area(g.run.settings, *n);
  g.stack.top = n;
  g.canvas.out_line = n->start_line;
}

void box_pop(Generation& g) {
  int64_t& out_line = g.canvas.out_line;
  BoxEntry* d = g.stack.top;
  if (d->parent == nullptr) return;  // only the root is open
  d->max_line = out_line;
  // every fill of this close reaches to the right border of d
  const int64_t fill_end = d->left + d->width + 1;
  BoxEntry* p = nullptr;
  for (;;) {
    p = d->parent;
    if (p->max_line < out_line)
      p->max_line = out_line;
    else if (p->max_line > d->max_line)
      fill_column(g, *d, p->max_line, fill_end);
    if (!(d->flags & BoxEntry::RULED)) p->flags = without(p->flags, BoxEntry::RULED);
    draw(g, &Drawing::box_end, *d);
    uint8_t flags = d->flags;
    if (flags & BoxEntry::POOL_HEAD) {
      delete[] d;
      g.stack.limit = p;
    }
    // the root ends every chain, whatever a damaged workfile marks
    if (!(flags & BoxEntry::CHAINED) || p->parent == nullptr) break;
    d = p;
  }
  set_text_area(g.run.settings, *p);
  out_line = p->max_line;
  p->flags |= BoxEntry::RULE_DUE;
  g.stack.top = p;
}

void open_block(Generation& g) {
  box_push(g);
  g.stack.top->flags |= BoxEntry::RULE_DUE;
  draw(g, &Drawing::box_begin, BoxKind::kBlock, *g.stack.top);
}

void open_loop_box(Generation& g) { open_labelled_box(g, BoxKind::kLoop); }
void open_do_box(Generation& g) { open_labelled_box(g, BoxKind::kDo); }

void open_else_column(Generation& g) {
  box_push_beside(g);
  draw(g, &Drawing::box_begin, BoxKind::kNextColumn, *g.stack.top);
}

// A label made by a macro: the text record read next holds its name.
void put_macro_label(Generation& g) {
  Workfile& w = g.run.files.workfile;
  if (w.next_type != kRecText) {
    put_label_text(g, "", 0);
    return;
  }
  wrk_read_next(w, g.run.ctx.line_buf);
  put_label_text(g, g.run.ctx.line_buf, w.rec_len);
}

// A control macro: the text record behind its structure record holds its
// name, which is its label.
void open_macro_box(Generation& g) {
  box_push(g);
  draw(g, &Drawing::box_begin, BoxKind::kLoop, *g.stack.top);
  put_macro_label(g);
}

void open_loop_frame(Generation& g) {
  BoxEntry& b = *g.stack.top;
  b.width -= g.run.settings.indent_step;
  b.left += g.run.settings.indent_step;
  set_text_area(g.run.settings, b);
  draw(g, &Drawing::bar_begin, g.canvas.out_line + 1, b.left);
  b.flags |= BoxEntry::FRAMED;
  put_rule(g);
}

void close_loop_frame(Generation& g) {
  SynNode* label = node_at(decode_element(g.run.ctx.line_buf).elem_node);
  BoxEntry& b = *g.stack.top;
  // a second while behind the same do loop ('do {} while (a) while (b)
  // ...'): the frame is closed already, and widening the box again would
  // move it over the enclosing border
  if (!(b.flags & BoxEntry::FRAMED)) return;
  b.flags &= static_cast<uint8_t>(~BoxEntry::FRAMED);
  put_rule(g);
  draw(g, &Drawing::bar_end, g.canvas.out_line, b.left);
  b.left -= g.run.settings.indent_step;
  b.width += g.run.settings.indent_step;
  set_text_area(g.run.settings, b);
  g.place.label_node = label;
  // a do loop ended by a macro: the text record behind holds its name
  if (label != nullptr && label->id == kIdDoMacro) put_macro_label(g);
  else put_label(g);
}

}  // namespace kelt
