// The geometry of the picture's if and switch headers: where the texts of a
// header go and how tall it must be so that no text touches one of its lines.
#pragma once

#include <cstdint>
#include <vector>

namespace kelt {

// One column of the text drawing is kCell user units wide, one line kLine high.
inline constexpr int64_t kCell = 8;
inline constexpr int64_t kLine = 16;
// The font: its size (at which the common monospace fonts advance by one
// cell), and the ascent and descent of its glyphs around the baseline.
inline constexpr double kFontSize = 13.28;
inline constexpr double kAscent = 0.93 * kFontSize;
inline constexpr double kDescent = 0.24 * kFontSize;
// The height of a switch header's strip of case labels: the point where its
// two slanted lines meet stands this far above the bottom edge.
inline constexpr int64_t kCaseStrip = 24;

// A text of the header: its width in units (0: not drawn); its position (x
// of its start, y of its baseline) is computed.
struct HeaderText {
  int64_t width = 0;
  int64_t x = 0;
  int64_t y = 0;
};

// A header: its top edge from left to right at top; the two slanted lines
// meet at apex_x, apex_rise above the bottom edge, top + height.
struct HeaderShape {
  int64_t left = 0;
  int64_t right = 0;
  int64_t top = 0;
  int64_t apex_x = 0;
  int64_t apex_rise = 0;
  int64_t height = 0;
};

// A column of a switch header, from left to right, with its label.
struct CaseCell {
  int64_t left = 0;
  int64_t right = 0;
  HeaderText label;
};

// The if header: the lines of the condition in the upper triangle, each
// centred between the diagonals at its baseline; T in the lower left
// corner, F in the lower right. The height is the least, at or above
// min_height, at which all of them stand clear of the lines; a corner label
// that fits at no height is not drawn (its width becomes 0).
void place_branch_header(HeaderShape& s, std::vector<HeaderText>& cond, HeaderText& t, HeaderText& f,
                         int64_t min_height);

// The switch header: the lines of the selector in the upper triangle, each
// column's label centred at the foot of the header above its column.
void place_case_header(HeaderShape& s, std::vector<HeaderText>& cond, std::vector<CaseCell>& cells,
                       int64_t min_height);

// Whether a label of width units fits between the column borders left and
// right with room on both sides.
bool label_fits(int64_t left, int64_t right, int64_t width);

// v rounded to the nearest whole unit.
int64_t rounded(double v);

// The y of the slanted line from the top left corner down to the apex, at x.
double left_line_y(const HeaderShape& s, double x);

}  // namespace kelt
