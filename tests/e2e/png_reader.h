// Reads the PNG files that the renderers write (8 bits per channel, grey,
// RGB or RGBA, not interlaced) into grey levels on white.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelt::test {

struct GreyImage {
  long long width = 0;
  long long height = 0;
  std::vector<uint8_t> grey;  // row by row; transparency laid over white
  std::string error;          // empty when the file was read

  // The grey level at x, y; 255 (white) outside the image.
  int at(long long x, long long y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 255;
    return grey[static_cast<size_t>(y * width + x)];
  }
};

GreyImage read_png(const std::string& bytes);

}  // namespace kelt::test
