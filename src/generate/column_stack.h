// The column stack: the boxes of the drawing that are open, innermost at
// its top, and the layout of blocks, loops and further columns.
#pragma once

#include "generate/box_entry.h"
#include "generate/generation_state.h"

namespace kelt {

// The workfile offset of the structure record being handled, as the case
// links give it: the key of its box's measured width.
int64_t record_offset(const Run& run);

// Standard text area: text_indent right of the left border, text_gap short
// of the right one.
void set_text_area(const Settings& s, BoxEntry& b);

// Opens a box inside the innermost one, with the same borders.
void box_push(Generation& g);
// Opens the next column right of the innermost one.
void box_push_beside(Generation& g);
// Closes the innermost box and every box chained to it.
void box_pop(Generation& g);

// layout handlers of the record dispatch
void open_block(Generation& g);
void open_loop_box(Generation& g);
void open_do_box(Generation& g);
void open_macro_box(Generation& g);
void open_else_column(Generation& g);
void open_loop_frame(Generation& g);
void close_loop_frame(Generation& g);

}  // namespace kelt
