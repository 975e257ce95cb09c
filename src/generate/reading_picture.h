// The picture in the reading layout: a measuring pass over the records,
// then a pass that draws the picture alone, each box as wide as the
// measure found. The text drawing is laid out in both but not written, and
// the sizes the page split needs stay those of the whole text drawing.
#pragma once

#include <cstdint>

#include "generate/generation_state.h"

namespace kelt {

// Keeps the text drawing's sizes while the generation draws a picture
// alone, and gives them back at its end.
class PictureOnly {
 public:
  explicit PictureOnly(Generation& g);
  PictureOnly(const PictureOnly&) = delete;
  PictureOnly& operator=(const PictureOnly&) = delete;
  ~PictureOnly();

 private:
  Generation& g_;
  int64_t page_count_;
  int64_t line_len_;
  int64_t file_lines_;
  uint8_t run_status_;
};

// Draws the picture of the records from the one at workfile offset from
// on (0: the whole drawing) in the reading layout, into the file that
// picture_to named last; the functions chosen are drawn from the first.
void draw_reading_picture(Generation& g, int64_t from);

}  // namespace kelt
