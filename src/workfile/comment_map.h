// The comments of the text in the workfile, for the picture, which sets them
// apart from the code: where each comment that is kept begins (at its
// comment mark) and where it ends, as marks in a temporary file
// (workfile/offset_marks.h).
#pragma once

#include <cstdint>

#include "workfile/offset_marks.h"

namespace kelt {

struct CommentMap {
  explicit CommentMap(Console& con) : marks(con) {}

  // a comment's begin has the value 1, its end 0
  OffsetMarks marks;
};

// Begins the empty map; a temporary file that it outgrows memory into and
// cannot create ends the run ("tmpfile").
void cmap_open(CommentMap& map);
bool cmap_is_open(const CommentMap& map);
// A comment begins with the text character at workfile offset pos, its
// comment mark, and ends before pos.
void cmap_begin(CommentMap& map, int64_t pos);
void cmap_end(CommentMap& map, int64_t pos);

// The text from workfile offset pos on: whether it is a comment, whether
// its comment mark stands there, and the offset behind the run of text of
// the same kind (INT64_MAX for the last).
struct CommentRun {
  bool comment = false;
  bool mark = false;
  int64_t end = INT64_MAX;
};
CommentRun cmap_run(CommentMap& map, int64_t pos);

// Closes and so removes the map.
void cmap_close(CommentMap& map);

}  // namespace kelt
