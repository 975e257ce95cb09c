// A function's picture as its page holds it: the SVG writer's bytes made
// compact on their way into the page, piece by piece as they are read. The
// style element and the background rectangle go (the site's style sheet
// gives both, light and dark, once for every picture), the root element
// keeps only what an SVG inside HTML needs, and the blanks go that keep room
// in a tag for a number written later (data-end="84      ") or stand
// between its attributes. Text between the tags is copied as it is.
#pragma once

#include <string>
#include <string_view>

namespace kelt {

class PictureCopy {
 public:
  // Appends the compact form of bytes, the next ones of the picture, to out.
  void put(std::string& out, std::string_view bytes);

 private:
  void put_byte(std::string& out, char c);
  void tag_read(std::string& out);

  std::string tag_;          // the tag being read, from its '<'; bounded
  bool in_tag_ = false;
  bool in_value_ = false;    // inside a quoted attribute value of the tag
  bool long_tag_ = false;    // too long to hold: copied as it is to its end
  bool in_style_ = false;    // inside the style element, which goes
  bool drop_newline_ = false;  // after an element that went: its line end too
};

}  // namespace kelt
