// Rules, text and labels placed into the innermost box: where each line
// goes and where text is cut, handed to the writers as drawing steps.
#pragma once

#include <cstdint>

#include "generate/generation_state.h"

namespace kelt {

// Draws a rule across the innermost box and closes the vertical lines inside it.
void put_rule(Generation& g);
// Places the n characters of text into the innermost box, breaking lines at
// its text width and at line feeds.
void put_text_box(Generation& g, const char* text, int64_t n);
// Places the text of the current workfile record from byte from on, and
// the records that continue it, as one text.
void put_text_records(Generation& g, int64_t from);
// A text placed as it comes, in pieces of any length: begun, put piece by
// piece, and ended; it is drawn as if it had come in one piece.
void text_flow_begin(Generation& g);
void text_flow_put(Generation& g, const char* text, int64_t n);
void text_flow_end(Generation& g);
// Writes the text of label_node as the innermost box's label and, when a text
// record follows, that text beside it and below.
void put_label(Generation& g);
// The same with the len characters at label as the label.
void put_label_text(Generation& g, const char* label, int64_t len);

}  // namespace kelt
