/*
 * Decodes PNG bytes into one grey level per pixel. read_png walks the chunks, joins the IDAT data,
 * inflates it, has unfilter restore the raw bytes in place, and then blends each pixel over white.
 * A failure is reported only through the image's error text, with grey left empty while width and
 * height may be set, so callers check error first.
 */
#include "e2e/png_reader.h"

#include <zlib.h>

#include <cstdlib>

namespace kelt::test {
namespace {

// Big-endian; going through uint8_t keeps bytes from 0x80 up from sign-extending. The caller
// ensures four bytes at at.
uint32_t be32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

// Picks the neighbour nearest to a + b - c, ties going to a, then b: for 10, 20, 15 the estimate
// is 15, so c wins.
int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the filter of every row in place; bpp bytes per pixel.
bool unfilter(std::vector<uint8_t>& data, size_t rows, size_t stride, size_t bpp) {
  for (size_t y = 0; y < rows; ++y) {
    uint8_t* row = &data[y * (stride + 1)];
    uint8_t type = row[0];
    uint8_t* cur = row + 1;
    const uint8_t* prev = y > 0 ? cur - (stride + 1) : nullptr;
    // Runs left to right and top row first, because a, b and c must already be unfiltered bytes;
    // neighbours outside the image count as 0.
    for (size_t i = 0; i < stride; ++i) {
      int a = i >= bpp ? cur[i - bpp] : 0;
      int b = prev != nullptr ? prev[i] : 0;
      int c = prev != nullptr && i >= bpp ? prev[i - bpp] : 0;
      int add = type == 0 ? 0 : type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2
              : type == 4 ? paeth(a, b, c) : -1;
      if (add < 0) return false;
      cur[i] = static_cast<uint8_t>(cur[i] + add);
    }
  }
  return true;
}

}  // namespace

GreyImage read_png(const std::string& s) {
  GreyImage img;
  if (s.size() < 8 || s.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    img.error = "no PNG signature";
    return img;
  }
  std::string idat;
  int depth = 0, colour = -1, interlace = 0;
  for (size_t at = 8; at + 12 <= s.size();) {
    // A chunk is length, type, data and checksum, 12 bytes besides the data; the checksum is
    // skipped unverified.
    uint32_t len = be32(s, at);
    std::string type = s.substr(at + 4, 4);
    if (at + 12 + len > s.size()) break;
    if (type == "IHDR") {
      img.width = be32(s, at + 8);
      img.height = be32(s, at + 12);
      depth = static_cast<uint8_t>(s[at + 16]);
      colour = static_cast<uint8_t>(s[at + 17]);
      interlace = static_cast<uint8_t>(s[at + 20]);
    } else if (type == "IDAT") {
      idat += s.substr(at + 8, len);
    }
    at += 12 + len;
  }
  // Palette images, and files without an IHDR (colour still -1), get 0 and are refused below.
  size_t bpp = colour == 0 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : colour == 6 ? 4 : 0;
  if (depth != 8 || bpp == 0 || interlace != 0) {
    img.error = "PNG of depth " + std::to_string(depth) + ", colour type " + std::to_string(colour) +
                ", interlace " + std::to_string(interlace) + " not read here";
    return img;
  }
  size_t stride = static_cast<size_t>(img.width) * bpp;
  std::vector<uint8_t> data(static_cast<size_t>(img.height) * (stride + 1));
  uLongf got = data.size();
  if (uncompress(data.data(), &got, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
      got != data.size() || !unfilter(data, static_cast<size_t>(img.height), stride, bpp)) {
    img.error = "PNG data cannot be read";
    return img;
  }
  img.grey.resize(static_cast<size_t>(img.width * img.height));
  for (long long y = 0; y < img.height; ++y)
    for (long long x = 0; x < img.width; ++x) {
      const uint8_t* p = &data[static_cast<size_t>(y) * (stride + 1) + 1 + static_cast<size_t>(x) * bpp];
      // The weights sum to 1000, so white stays 255.
      int grey = bpp <= 2 ? p[0] : (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
      int alpha = bpp == 2 ? p[1] : bpp == 4 ? p[3] : 255;
      // Black at alpha 128 gives 255 * 127 / 255 = 127.
      img.grey[static_cast<size_t>(y * img.width + x)] =
          static_cast<uint8_t>((grey * alpha + 255 * (255 - alpha)) / 255);
    }
  return img;
}

}  // namespace kelt::test
