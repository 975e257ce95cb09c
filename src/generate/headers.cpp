#include "generate/headers.h"

#include <cstdio>
#include <cstring>
#include <algorithm>

#include "analysis/node_ids.h"
#include "analysis/syntax_graph.h"
#include "generate/column_stack.h"
#include "generate/drawing.h"
#include "generate/measure.h"
#include "generate/placement.h"
#include "base/context.h"
#include "base/settings.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

constexpr int64_t kCaseValueMax = 80;  // characters of a case's value looked at

// The value of the case whose record starts at offset at: the first line of
// the text record behind it, up to its colon, without the blanks around it.
int64_t case_value(const Workfile& w, int64_t at, char* value) {
  int64_t n = wrk_peek_text(w, at + kStructRecordSize, value, kCaseValueMax);
  int64_t end = 0;
  while (end < n && value[end] != '\n') ++end;
  while (end > 0 && value[end - 1] == ' ') --end;
  if (end == 0 || value[end - 1] != ':') return 0;
  --end;
  while (end > 0 && value[end - 1] == ' ') --end;
  int64_t start = 0;
  while (start < end && value[start] == ' ') ++start;
  std::memmove(value, value + start, static_cast<size_t>(end - start));
  return end - start;
}

// The right end of the case column of the record at, in the reading layout:
// the share of the switch's width that the columns up to it take by their
// measured widths; the last one reaches the switch's right border. Without
// a measure the page layout's end stands.
int64_t measured_end(Generation& g, int64_t all, int64_t at, bool last, int64_t& measured, int64_t whole,
                     int64_t page_end) {
  if (last) return whole;
  int64_t part = measured_width(g, at);
  if (part <= 0 || all <= 0 || all > whole) return page_end;
  measured += part;
  return std::min(whole * measured / all, whole - 1);
}

bool empty_absolute(const Run& run) { return (run.ctx.out_flags & kEmptyAbsolute) != 0; }

// Follows the link of the case record to the next one of the switch. A chain
// only runs forward through the file, so a damaged link cannot make it loop.
bool next_case(Workfile& w, char* payload, int64_t link, int64_t& at) {
  if (link <= at) return false;
  at = link;
  w.pos = link;
  wrk_reread_struct(w, payload);
  return true;
}

// The case header: one label per case record of the switch, each column's
// border at the share of the running sums, so that rounding does not add up.
void draw_case_header(Generation& g, BoxEntry& k) {
  const Settings& s = g.run.settings;
  Workfile& w = g.run.files.workfile;
  int64_t saved = w.pos;
  int64_t at = saved - kStructRecordSize - kHeaderSize;  // the current record
  int64_t line = g.canvas.out_line + 1;
  draw(g, &Drawing::case_header_begin, line, k);
  int64_t sum_i = 0, sum_b = 0, sum_e = 0;
  const int64_t whole = k.width;
  // the reading layout: the switch's columns' widths, and those up to the current one summed
  const bool reading = rules_of(g.layout).measured;
  const int64_t all = reading ? measured_width(g, k.parent->record) : 0;
  int64_t measured = 0;
  for (int64_t number = 1;; ++number) {
    StructPayload r = decode_struct(g.run.ctx.line_buf);
    sum_i += r.n_indent;
    sum_b += r.n_block;
    sum_e += r.n_empty;
    int64_t end = share_of(g, sum_i, sum_b, sum_e);
    if (reading) end = measured_end(g, all, at, r.link_pos <= at, measured, whole, end);
    if (!(k.flags & BoxEntry::COLS_SET)) {
      k.width = end;
      k.text_width = end - s.text_indent - s.text_gap;
      k.flags |= BoxEntry::COLS_SET;
    }
    const SynNode* n = node_at(r.node);
    char number_text[24];
    std::snprintf(number_text, sizeof number_text, "%lld", static_cast<long long>(number));
    bool is_default = n != nullptr && n->id == kIdDefault;
    const char* label = is_default ? label_default(s) : number_text;
    char value[kCaseValueMax];
    // the measuring pass draws no labels: it need not read the values
    bool no_value = is_default || g.layout == Layout::kMeasure;
    int64_t value_len = no_value ? 0 : case_value(w, at, value);
    draw(g, &Drawing::case_cell, k, end, label, value, value_len);
    draw(g, &Drawing::bar_begin, line, k.left + end);
    if (!next_case(w, g.run.ctx.line_buf, r.link_pos, at)) break;
  }
  draw(g, &Drawing::case_header_end);
  w.pos = saved;
  wrk_seek(w);
  k.start_line = g.canvas.out_line;
}

}  // namespace

int64_t share_of(const Generation& g, int64_t n_indent, int64_t n_block, int64_t n_empty) {
  const Settings& s = g.run.settings;
  const Placement& p = g.place;
  bool absolute = empty_absolute(g.run);
  int64_t t = n_block * s.block_size + (absolute ? 0 : n_empty * s.empty_size);
  // a structure without weight gives every part its fixed columns only
  int64_t quotient = p.split_weight != 0 ? t * p.split_room / p.split_weight : 0;
  return n_indent * s.indent_step + quotient + (absolute ? n_empty * s.empty_size : 0);
}

void open_branch_box(Generation& g) {
  const Settings& s = g.run.settings;
  Placement& p = g.place;
  const BoxEntry& e = *g.stack.top;
  StructPayload r = decode_struct(g.run.ctx.line_buf);
  p.split_weight = int64_t{r.n_block} * s.block_size;
  p.split_room = e.width - int64_t{r.n_indent} * s.indent_step;
  int64_t empty = int64_t{r.n_empty} * s.empty_size;
  if (empty_absolute(g.run))
    p.split_room -= empty;
  else
    p.split_weight += empty;
  box_push(g);
  const SynNode* n = g.stack.top->node;
  draw(g, &Drawing::box_begin, n != nullptr && n->id == kIdSwitch ? BoxKind::kSwitch : BoxKind::kIf,
       *g.stack.top);
  p.label_node = g.stack.top->node;
  put_label(g);
}

void open_then_column(Generation& g) {
  StructPayload r = decode_struct(g.run.ctx.line_buf);
  int64_t share = share_of(g, r.n_indent, r.n_block, r.n_empty);
  const BoxEntry& i = *g.stack.top;
  if (rules_of(g.layout).measured) {
    int64_t measured = measured_share(g, record_offset(g.run), i.record, i.width);
    if (measured > 0) share = std::min(measured, i.width - 1);
  }
  box_push(g);
  BoxEntry& t = *g.stack.top;
  t.max_line = t.start_line;
  t.flags |= BoxEntry::RULED | BoxEntry::CHAINED;
  t.width = share;
  draw(g, &Drawing::branch_header, g.canvas.out_line + 1, t, i);
  set_text_area(g.run.settings, t);
  t.start_line = g.canvas.out_line;
  draw(g, &Drawing::bar_begin, g.canvas.out_line, t.left + t.width);
  draw(g, &Drawing::box_begin, BoxKind::kColumn, t);
}

void open_case_column(Generation& g) {
  if (g.stack.top->flags & BoxEntry::COLS_SET) {
    box_push_beside(g);
    draw(g, &Drawing::box_begin, BoxKind::kNextColumn, *g.stack.top);
    return;
  }
  box_push(g);
  BoxEntry& k = *g.stack.top;
  draw_case_header(g, k);
  k.max_line = k.start_line;
  k.flags |= BoxEntry::RULED | BoxEntry::CHAINED;
  draw(g, &Drawing::box_begin, BoxKind::kColumn, k);
}

}  // namespace kelt
