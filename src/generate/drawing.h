// The drawing steps of the generation. The layout (column stack, headers,
// text placement) decides every position and wrap once and hands each step
// to the writers: the text canvas always, the SVG picture with -g. A writer
// only draws what it is given.
#pragma once

#include <cstdint>

#include "generate/box_entry.h"
#include "generate/generation_state.h"

namespace kelt {

// The kinds of box the layout opens; a writer may draw each kind its own way.
enum class BoxKind : uint8_t {
  kBlock,
  kIf,
  kSwitch,
  kLoop,   // for, while and whatever else is drawn with a frame and its label on top
  kDo,     // the frame with its while strip below the body
  kColumn,      // the first branch or case column of an if or switch
  kNextColumn,  // a further column, beside the one before it
};

// A writer: one routine per drawing step, each given the generation it
// draws for.
struct Drawing {
  // A rule across box b on line; the vertical lines inside b end on it.
  void (*rule)(Generation& g, int64_t line, const BoxEntry& b);
  // n characters of text from col on, on line; with lead_blank the column
  // before col holds the blank that goes on a cut line.
  void (*text)(Generation& g, int64_t line, int64_t col, const char* text, int64_t n, bool lead_blank);
  // A vertical line (border, separator, loop bar) begins or ends on line.
  void (*bar_begin)(Generation& g, int64_t line, int64_t col);
  void (*bar_end)(Generation& g, int64_t line, int64_t col);
  // Box d is filled down by n lines, to the length of the columns beside
  // it, from its left border up to column end.
  void (*fill)(Generation& g, const BoxEntry& d, int64_t n, int64_t end);
  // Box b of kind opens: inside the innermost box, or for kNextColumn
  // beside the column before it (b's parent), which ends there.
  void (*box_begin)(Generation& g, BoxKind kind, const BoxEntry& b);
  // Box b closes; its lines end with line b.max_line. Every box of a closing
  // chain gets its own step, the innermost first.
  void (*box_end)(Generation& g, const BoxEntry& b);
  // The text of one record of the source follows, and ends.
  void (*text_begin)(Generation& g);
  void (*text_end)(Generation& g);
  // A box's label and the text beside and below it (its condition) follow,
  // and end; an if's or switch's header is drawn after them.
  void (*label_begin)(Generation& g);
  void (*label_end)(Generation& g);
  // The branch header of if box i on line, with its then column t.
  void (*branch_header)(Generation& g, int64_t line, const BoxEntry& t, const BoxEntry& i);
  // The case header of the first case column k on line: one cell per case,
  // each ending end columns right of k's left border, with its label (its
  // number, or the default's) and the case's own value, the n characters
  // between case and its colon (none for the default).
  void (*case_header_begin)(Generation& g, int64_t line, const BoxEntry& k);
  void (*case_cell)(Generation& g, const BoxEntry& k, int64_t end, const char* label, const char* value,
                    int64_t n);
  void (*case_header_end)(Generation& g);
};

// Hands one drawing step to every writer of g, in their order.
template <typename... Params, typename... Args>
void draw(Generation& g, void (*Drawing::*step)(Generation&, Params...), Args&&... args) {
  for (const Drawing* w : g.writers)
    if (w != nullptr) (w->*step)(g, args...);
}

}  // namespace kelt
