// The source line of every place in the workfile, for the site's pictures:
// one record (workfile offset, line) per source line read, in an unnamed
// temporary file, so that memory does not follow the source's length. Lines
// are counted as the source has them, however many pieces the reader cuts
// a long one into.
#pragma once

#include <cstdint>

namespace kelt {

// Begins the empty map; a temporary file that it outgrows memory into and
// cannot create ends the process ("tmpfile").
void lmap_open();
bool lmap_is_open();
// A piece of a source line was read, whose text goes to the workfile from
// offset pos on; ends tells whether it ends its line.
void lmap_piece(int64_t pos, bool ends);
// The line whose text stands at workfile offset pos (0 before the first).
int64_t lmap_line(int64_t pos);
// The lines read so far: the line being read.
int64_t lmap_lines_read();
// Closes and so removes the map.
void lmap_close();

}  // namespace kelt
