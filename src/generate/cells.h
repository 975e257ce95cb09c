// Characters of more than one byte on the text canvas. The canvas keeps one
// byte per column, so that every line has the same length and is found by
// its number; such a character stands there as a marker byte in each of its
// columns, and its bytes, with the zero-width characters that stand on it,
// wait in a file aside. When the drawing is done it is written once more,
// with the characters in place of their markers. A drawing without such
// characters is left as it is.
#pragma once

#include <cstdint>

#include "generate/generation_state.h"

namespace kelt {

// the first column of a character kept aside, and a further column of it
inline constexpr char kCellChar = '\x01';
inline constexpr char kCellMore = '\x02';

// A new drawing: nothing is kept aside.
void cells_start(Generation& g);
// A character of n bytes whose first column is at offset of the drawing;
// zero-width characters added later go with it.
void cell_begin(Generation& g, int64_t offset, const char* bytes, int64_t n);
// The offset of the character that zero-width characters go with now, or -1.
int64_t cell_open(const Generation& g);
void cell_add(Generation& g, const char* bytes, int64_t n);
// The piece of text that the characters since the last call belong to is
// drawn: the next ones belong to another.
void cells_piece_end(Generation& g);
// Whether the last drawing holds characters that were kept aside: without
// them, every byte of a line is one column. A drawing that is not written
// keeps none, but tells whether it would have.
bool cells_kept(const Generation& g);
// Puts the characters kept aside into the drawing in the file handle (open
// for writing only), which is read by its name.
void cells_finish(Generation& g, int handle, const char* name);

}  // namespace kelt
