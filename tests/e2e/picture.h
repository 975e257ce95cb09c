// The SVG picture of a run read back in the cells of the text drawing, so
// that the two can be compared cell by cell.
#pragma once

#include <string>
#include <vector>

#include "e2e/xml_reader.h"

namespace kelt::test {

// A diagonal stroke from one cell's middle to another's: column, line.
struct Diagonal {
  long long col1, line1, col2, line2;
  bool operator==(const Diagonal&) const = default;
};

struct Picture {
  long long width = 0;   // of the root element, in user units
  long long height = 0;
  std::string view_box;
  // One row per line of the drawing, as the text drawing shows it without
  // its last three bytes: '-' where only a horizontal stroke runs through
  // the cell, '|' where only a vertical one, '+' where both, the text of the
  // text elements, blanks elsewhere.
  std::vector<std::string> rows;
  std::vector<Diagonal> diagonals;
  std::string error;  // empty when the picture is well-formed and in cells
};

// The picture of a drawing of line_len columns.
Picture read_picture(const std::string& svg, long long line_len);

// Faults of the document as an SVG picture: not well-formed, no XML
// declaration, another root, an element kelt does not write, a root without
// width, height or viewBox. Empty when there are none.
std::string picture_fault(const XmlDocument& doc);

// The rows of a text drawing written with -x, without their last three bytes.
std::vector<std::string> drawing_rows(const std::string& nas);

}  // namespace kelt::test
