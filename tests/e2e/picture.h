// The SVG picture of a run read back as geometry: its lines, its texts with
// the boxes their glyphs take, and the headers of its ifs and switches, so
// that a test can check that no text touches a line, that conditions and
// branch labels stand in their triangles, and that every text of the text
// drawing is in the picture.
#pragma once

#include <string>
#include <vector>

#include "e2e/xml_reader.h"

namespace kelt::test {

struct Point {
  double x, y;
};

struct Segment {
  Point a, b;
};

// The box the glyphs of a text take: from x over its textLength, from the
// font's ascent above the baseline to its descent below.
struct Box {
  double left, top, right, bottom;
};

struct PictureText {
  std::string text;  // the character data, UTF-8, its spans' included
  std::string comment;  // the character data of its comment spans
  std::string cls;   // its class attribute
  double x = 0, y = 0, length = 0;
  Box box{};
  std::vector<std::string> groups;  // the classes of the groups around it, outermost first
};

// The header group of an if or switch box.
struct Header {
  std::string box;  // "nsd-if" or "nsd-switch"
  std::vector<Segment> lines;
  std::vector<PictureText> texts;
};

struct Picture {
  long long width = 0;  // of the root element, in user units
  long long height = 0;
  std::string view_box;
  std::string height_attr;  // as written
  std::string title;
  double font_size = 0;
  double stroke_width = 0;
  std::vector<Segment> lines;
  std::vector<PictureText> texts;
  std::vector<Header> headers;
  std::vector<std::string> group_classes;  // of every group, in document order
  std::string error;  // empty when the picture is well-formed and readable
};

Picture read_picture(const std::string& svg);

// Faults of the document as an SVG picture: not well-formed, no XML
// declaration, another root, an element kelt does not write or one where it
// does not belong, a root without width, height or viewBox. Empty when
// there are none.
std::string picture_fault(const XmlDocument& doc);

// Faults of the geometry, at most a few, one line each: a text whose glyphs
// touch a line or leave the picture; an if condition outside its upper
// triangle, T or F outside its lower triangle; a switch selector outside its
// triangle.
std::vector<std::string> geometry_faults(const Picture& p);

// The texts of the drawing's rows (as drawing_rows gives them) that the
// picture does not have, or has over: the words of the rows apart from the
// rules with their labels, against the words of the picture's texts apart
// from the branch and case labels; words with other than printable ASCII
// characters are left out. A line of text in more than one element (a text
// going on right where the one before it on its line ends) is a fault too.
// Empty when both hold the same words, each line in one element.
std::vector<std::string> text_faults(const Picture& p, const std::vector<std::string>& rows);

// The faults of a picture in the reading layout against its source: an
// identifier or number of a text (a line, a condition, a label, a case's
// value) that is not a whole token of the source, as a word broken across
// lines or a label cut would give, and a line of text in more than one
// element. At most a few; empty when there are none.
std::vector<std::string> token_faults(const Picture& p, const std::string& source);

// The rows of a text drawing written with -x, without their last three bytes.
std::vector<std::string> drawing_rows(const std::string& nas);

}  // namespace kelt::test
