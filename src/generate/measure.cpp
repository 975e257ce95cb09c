#include "generate/measure.h"

#include <algorithm>

#include "base/display_width.h"
#include "base/settings.h"
#include "generate/line_breaker.h"

namespace kelt {
namespace {

// the least a column takes: room for a branch label or a short line
constexpr int64_t kLeastColumn = 6;
// the empty column of an if without else
constexpr int64_t kEmptyColumn = 6;

bool is_column(BoxKind k) { return k == BoxKind::kColumn || k == BoxKind::kNextColumn; }

// A line's blanks at its end take no room: the picture does not draw them.
// A line that wraps at its limit takes the limit, or its widest word where
// that is wider, with the continuation's indent, so that no word is cut.
void text(Generation& g, int64_t, int64_t col, const char* text, int64_t n, bool) {
  const Settings& s = g.run.settings;
  while (n > 0 && text[n - 1] == ' ') --n;
  Measure::Open& e = g.measure->open.back();
  int64_t used = col + display_width(text, n) - e.left;
  bool header = e.kind == BoxKind::kIf || e.kind == BoxKind::kSwitch;
  int64_t limit = s.text_indent + (header ? kConditionLimit : kReadingLineLimit);
  if (used > limit) used = std::max(limit, s.text_indent + s.cont_indent + widest_piece(text, n));
  if (header) used = used * 3 / 2;
  e.right = std::max(e.right, e.left + used + s.text_gap);
}

void box_begin(Generation& g, BoxKind kind, const BoxEntry& b) {
  g.measure->open.push_back({b.record, b.left, b.left + kLeastColumn, 0, 0, kind});
}

// The width of a closed box goes into the store (for an if or switch the
// sum of its columns, which share its width by theirs) and into the box
// around it: a column's into the sum of its if or switch, any other's as
// its right end.
void box_end(Generation& g, const BoxEntry&) {
  std::vector<Measure::Open>& open = g.measure->open;
  if (open.size() < 2) return;
  Measure::Open e = open.back();
  open.pop_back();
  int64_t width = e.right - e.left;
  int64_t stored = width;
  if (e.kind == BoxKind::kIf || e.kind == BoxKind::kSwitch) {
    bool no_else = e.kind == BoxKind::kIf && e.column_count == 1;
    stored = e.columns + (no_else ? kEmptyColumn : 0);
    width = std::max(width, stored);
  }
  g.measure->widths.put(e.record, stored);
  if (!is_column(e.kind)) {
    open.back().right = std::max(open.back().right, e.left + width);
    return;
  }
  auto owner = std::find_if(open.rbegin(), open.rend(), [](const Measure::Open& o) { return !is_column(o.kind); });
  if (owner == open.rend()) return;
  owner->columns += width;
  ++owner->column_count;
}

void no_step(Generation&) {}

constexpr Drawing kMeasure = {
    .rule = [](Generation&, int64_t, const BoxEntry&) {},
    .text = text,
    .bar_begin = [](Generation&, int64_t, int64_t) {},
    .bar_end = [](Generation&, int64_t, int64_t) {},
    .fill = [](Generation&, const BoxEntry&, int64_t, int64_t) {},
    .box_begin = box_begin,
    .box_end = box_end,
    .text_begin = no_step,
    .text_end = no_step,
    .label_begin = no_step,
    .label_end = no_step,
    .branch_header = [](Generation&, int64_t, const BoxEntry&, const BoxEntry&) {},
    .case_header_begin = [](Generation&, int64_t, const BoxEntry&) {},
    .case_cell = [](Generation&, const BoxEntry&, int64_t, const char*, const char*, int64_t) {},
    .case_header_end = no_step,
};

}  // namespace

void MeasureFree::operator()(Measure* measure) const { delete measure; }

const Drawing& measure_drawing() { return kMeasure; }

Measure& measure_of(Generation& g) {
  if (!g.measure) g.measure.reset(new Measure(g.run.con));
  return *g.measure;
}

void measure_start(Generation& g) {
  Measure& m = measure_of(g);
  const BoxEntry& root = g.stack.root;
  m.open.assign(1, {root.record, root.left, root.left + kLeastColumn, 0, 0, BoxKind::kBlock});
  m.root_width = 0;
}

void measure_finish(Generation& g) {
  Measure& m = measure_of(g);
  if (!m.open.empty()) m.root_width = m.open.front().right - m.open.front().left;
  m.open.clear();
}

int64_t measured_width(Generation& g, int64_t record) { return measure_of(g).widths.get(record); }

int64_t measured_share(Generation& g, int64_t record, int64_t whole, int64_t whole_width) {
  int64_t part = measured_width(g, record);
  int64_t all = measured_width(g, whole);
  if (part <= 0 || all <= 0 || all > whole_width) return -1;
  return whole_width * part / all;
}

}  // namespace kelt
