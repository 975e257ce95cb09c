// The drawing steps of the generation. The layout (column stack, headers,
// text placement) decides every position and wrap once and hands each step
// to the writers: the text canvas always, the SVG picture with -g. A writer
// only draws what it is given.
#pragma once

#include <array>
#include <cstdint>

#include "generate/box_entry.h"

namespace kelt {

// A writer: one routine per drawing step.
struct Drawing {
  // A rule across box b on line; the vertical lines inside b end on it.
  void (*rule)(int64_t line, const BoxEntry& b);
  // n characters of text from col on, on line; with lead_blank the column
  // before col holds the blank that goes on a cut line.
  void (*text)(int64_t line, int64_t col, const char* text, int64_t n, bool lead_blank);
  // A vertical line (border, separator, loop bar) begins or ends on line.
  void (*bar_begin)(int64_t line, int64_t col);
  void (*bar_end)(int64_t line, int64_t col);
  // Box d is filled down by n lines, to the length of the columns beside
  // it, from its left border up to column end.
  void (*fill)(const BoxEntry& d, int64_t n, int64_t end);
  // The label of an if or switch box follows; its header comes next.
  void (*header_label)();
  // The branch header of if box i on line, with its then column t.
  void (*branch_header)(int64_t line, const BoxEntry& t, const BoxEntry& i);
  // The case header of the first case column k on line: one cell per case,
  // each ending end columns right of k's left border.
  void (*case_header_begin)(int64_t line, const BoxEntry& k);
  void (*case_cell)(const BoxEntry& k, int64_t end, const char* label);
  void (*case_header_end)();
};

// The writers of this run: the text canvas, then the picture when -g asked
// for one.
std::array<const Drawing*, 2>& writers();

// Hands one drawing step to every writer, in that order.
template <typename... Params, typename... Args>
void draw(void (*Drawing::*step)(Params...), Args&&... args) {
  for (const Drawing* w : writers())
    if (w != nullptr) (w->*step)(args...);
}

}  // namespace kelt
