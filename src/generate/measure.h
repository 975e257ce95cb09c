// The measuring pass of the reading layout: the generation runs over the
// records with text lines that are never broken, and this writer gives
// every box the width its widest line needs (a line wider than the reading
// limit counts with the limit, as it wraps there; a condition of an if or
// switch half as wide again as its lines, for its triangle), every if and
// switch at least the sum of its columns, and every box around them what
// they need. The widths
// go into the width store for the drawing pass, which reads them as each
// box opens. Only the open boxes are held: memory grows with the nesting.
#pragma once

#include <cstdint>
#include <vector>

#include "generate/drawing.h"
#include "generate/width_store.h"

namespace kelt {

struct Measure {
  explicit Measure(Console& con) : widths(con) {}

  // A box being measured: its left border, the right end of its widest line
  // or inner box, and, for an if or switch, the columns' widths summed.
  struct Open {
    int64_t record;
    int64_t left;
    int64_t right;
    int64_t columns = 0;
    int64_t column_count = 0;
    BoxKind kind;
  };

  WidthStore widths;
  std::vector<Open> open;  // the root first
  int64_t root_width = 0;
};

// The writer of the measuring pass.
const Drawing& measure_drawing();
// The measure of g, made at the first call.
Measure& measure_of(Generation& g);
// The root opens once the drawing is sized, and closes at its end; its
// width is what the drawing pass makes the picture's.
void measure_start(Generation& g);
void measure_finish(Generation& g);
// The width measured for the box of the structure record, 0 when none was.
int64_t measured_width(Generation& g, int64_t record);
// The part of whole_width, the width of the box of the structure record
// whole, that the column of record takes, by their measured widths; -1
// when either is unknown.
int64_t measured_share(Generation& g, int64_t record, int64_t whole, int64_t whole_width);

}  // namespace kelt
