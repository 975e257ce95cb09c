// The source line of every place in the workfile, for the site's pictures:
// one record (workfile offset, line) per source line read, in an unnamed
// temporary file, so that memory does not follow the source's length. Lines
// are counted as the source has them, however many pieces the reader cuts
// a long one into.
#pragma once

#include <cstdint>

#include "workfile/offset_marks.h"

namespace kelt {

struct LineMap {
  explicit LineMap(Console& con) : marks(con) {}

  // a mark of each line's first piece, its value the line
  OffsetMarks marks;
  int64_t lines = 0;      // begun so far
  bool mid_line = false;  // the last piece did not end its line
};

// Begins the empty map; a temporary file that it outgrows memory into and
// cannot create ends the run ("tmpfile").
void lmap_open(LineMap& map);
bool lmap_is_open(const LineMap& map);
// A piece of a source line was read, whose text goes to the workfile from
// offset pos on; ends tells whether it ends its line.
void lmap_piece(LineMap& map, int64_t pos, bool ends);
// The line whose text stands at workfile offset pos (0 before the first).
int64_t lmap_line(LineMap& map, int64_t pos);
// The lines read so far: the line being read.
int64_t lmap_lines_read(const LineMap& map);
// Closes and so removes the map.
void lmap_close(LineMap& map);

}  // namespace kelt
