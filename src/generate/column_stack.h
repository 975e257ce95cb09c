// The column stack: the boxes of the drawing that are open, innermost at
// box_top, and the layout of blocks, loops and further columns.
#pragma once

#include "generate/box_entry.h"

namespace kelt {

// The outermost box, laid out by the set-up.
extern BoxEntry box_root;

// Standard text area: text_indent right of the left border, text_gap short
// of the right one.
void set_text_area(BoxEntry& b);

// Opens a box inside the innermost one, with the same borders.
void box_push();
// Opens the next column right of the innermost one.
void box_push_beside();
// Closes the innermost box and every box chained to it.
void box_pop();

// layout handlers of the record dispatch
void open_block();
void open_loop_box();
void open_do_box();
void open_macro_box();
void open_else_column();
void open_loop_frame();
void close_loop_frame();

}  // namespace kelt
