/*
 * Turns the begins and ends of comments into marks, so that one lookup tells which kind of text an
 * offset lies in.
 */
#include "workfile/comment_map.h"

namespace kelt {

void cmap_open(CommentMap& map) { map.marks.open(); }
bool cmap_is_open(const CommentMap& map) { return map.marks.is_open(); }
void cmap_begin(CommentMap& map, int64_t pos) { map.marks.add(pos, 1); }
void cmap_end(CommentMap& map, int64_t pos) { map.marks.add(pos, 0); }

CommentRun cmap_run(CommentMap& map, int64_t pos) {
  OffsetMark m = map.marks.at(pos);
  // Before the first mark the value is 0, which reads as code.
  bool comment = m.value == 1;
  return {comment, comment && m.pos == pos, map.marks.next_after(pos)};
}

void cmap_close(CommentMap& map) { map.marks.close(); }

}  // namespace kelt
