#include "workfile/comment_map.h"

#include "workfile/offset_marks.h"

namespace kelt {
namespace {

// a comment's begin has the value 1, its end 0
OffsetMarks marks;

}  // namespace

void cmap_open() { marks.open(); }
bool cmap_is_open() { return marks.is_open(); }
void cmap_begin(int64_t pos) { marks.add(pos, 1); }
void cmap_end(int64_t pos) { marks.add(pos, 0); }

CommentRun cmap_run(int64_t pos) {
  OffsetMark m = marks.at(pos);
  bool comment = m.value == 1;
  return {comment, comment && m.pos == pos, marks.next_after(pos)};
}

void cmap_close() { marks.close(); }

}  // namespace kelt
