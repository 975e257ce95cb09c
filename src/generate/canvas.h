// The text drawing: lines of line_len bytes written by position, each built
// in work_line from a copy of frame_line.
#pragma once

#include <cstdint>

#include "generate/drawing.h"
#include "generate/generation_state.h"

namespace kelt {

// The writer of the text drawing.
const Drawing& text_drawing();
// The same layout of lines, only counted: each step moves the line drawn
// last as the text drawing's would, and the frame line keeps the vertical
// lines that are open, but no line is built. The passes that draw the
// picture alone take it.
const Drawing& line_count_drawing();

// Writes work_line, or the segment of it that may change, as output line
// out_line + 1.
void put_line(Generation& g);
// Writes ctl_put at ctl_pos; a negative ctl_pos appends at the end of the file.
void put_control(Generation& g);

// Stores c in column col of a line buffer; columns outside the drawable part
// of the line (before column 0, or behind the right border of the drawing)
// are left alone.
void put_at(const Canvas& c, char* line, int64_t col, char ch);
// The first column that nothing is ever drawn in: the blank behind the
// drawing's right border, which the line end " \r\n" follows.
int64_t drawable_end(const Canvas& c);
// work_line becomes a copy of frame_line.
void copy_frame(Canvas& c);
// The changed segment of work_line begins at col (seg_col, seg_start) ...
void set_segment(Canvas& c, int64_t col);
// ... and ends before col (seg_end).
void end_segment(Canvas& c, int64_t col);

}  // namespace kelt
