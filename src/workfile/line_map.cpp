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

void lmap_open() { lmap_open(legacy_line_map()); }
bool lmap_is_open() { return lmap_is_open(legacy_line_map()); }
void lmap_piece(int64_t pos, bool ends) { lmap_piece(legacy_line_map(), pos, ends); }
int64_t lmap_line(int64_t pos) { return lmap_line(legacy_line_map(), pos); }
int64_t lmap_lines_read() { return lmap_lines_read(legacy_line_map()); }
void lmap_close() { lmap_close(legacy_line_map()); }

}  // namespace kelt
