#include "workfile/line_map.h"

#include "workfile/offset_marks.h"

namespace kelt {
namespace {

// a mark of each line's first piece, its value the line
OffsetMarks marks;
int64_t lines = 0;      // begun so far
bool mid_line = false;  // the last piece did not end its line

}  // namespace

void lmap_open() {
  marks.open();
  lines = 0;
  mid_line = false;
}

bool lmap_is_open() { return marks.is_open(); }

// The piece that begins a line gets the line's mark; the rest of a long
// line stands under it.
void lmap_piece(int64_t pos, bool ends) {
  bool begins = !mid_line;
  mid_line = !ends;
  if (begins) marks.add(pos, ++lines);
}

// of lines that put no text, the marks share an offset and the last holds
int64_t lmap_line(int64_t pos) { return marks.at(pos).value; }

int64_t lmap_lines_read() { return lines; }

void lmap_close() { marks.close(); }

}  // namespace kelt
