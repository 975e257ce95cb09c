// The drawing steps of the generation. The layout (column stack, headers,
// text placement) decides every position and wrap once and hands each step
// to the writers: the text canvas always, the SVG picture with -g. A writer
// only draws what it is given.
#pragma once

#include <array>
#include <cstdint>

#include "generate/box_entry.h"

namespace kelt {

class Drawing {
 public:
  virtual ~Drawing() = default;
  // A rule across box b on line; the vertical lines inside b end on it.
  virtual void rule(int64_t line, const BoxEntry& b) = 0;
  // n characters of text from col on, on line; with lead_blank the column
  // before col holds the blank that goes on a cut line.
  virtual void text(int64_t line, int64_t col, const char* text, int64_t n, bool lead_blank) = 0;
  // A vertical line (border, separator, loop bar) begins or ends on line.
  virtual void bar_begin(int64_t line, int64_t col) = 0;
  virtual void bar_end(int64_t line, int64_t col) = 0;
  // Box d is filled down by n lines, to the length of the columns beside
  // it, from its left border up to column end.
  virtual void fill(const BoxEntry& d, int64_t n, int64_t end) = 0;
  // The label of an if or switch box follows; its header comes next.
  virtual void header_label() = 0;
  // The branch header of if box i on line, with its then column t.
  virtual void branch_header(int64_t line, const BoxEntry& t, const BoxEntry& i) = 0;
  // The case header of the first case column k on line: one cell per case,
  // each ending end columns right of k's left border.
  virtual void case_header_begin(int64_t line, const BoxEntry& k) = 0;
  virtual void case_cell(const BoxEntry& k, int64_t end, const char* label) = 0;
  virtual void case_header_end() = 0;
};

// The writers of this run: the text canvas, then the picture when -g asked
// for one.
std::array<Drawing*, 2>& writers();

// Hands one drawing step to every writer, in that order.
template <typename... Params, typename... Args>
void draw(void (Drawing::*step)(Params...), Args&&... args) {
  for (Drawing* w : writers())
    if (w != nullptr) (w->*step)(args...);
}

}  // namespace kelt
