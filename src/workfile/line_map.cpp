#include "workfile/line_map.h"

namespace kelt {

void lmap_open(LineMap& map) {
  map.marks.open();
  map.lines = 0;
  map.mid_line = false;
}

bool lmap_is_open(const LineMap& map) { return map.marks.is_open(); }

// The piece that begins a line gets the line's mark; the rest of a long
// line stands under it.
void lmap_piece(LineMap& map, int64_t pos, bool ends) {
  bool begins = !map.mid_line;
  map.mid_line = !ends;
  if (begins) map.marks.add(pos, ++map.lines);
}

// of lines that put no text, the marks share an offset and the last holds
int64_t lmap_line(LineMap& map, int64_t pos) { return map.marks.at(pos).value; }

int64_t lmap_lines_read(const LineMap& map) { return map.lines; }

void lmap_close(LineMap& map) { map.marks.close(); }

}  // namespace kelt
