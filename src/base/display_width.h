// How many columns the characters of a text take in the drawing. Where the
// bytes form UTF-8, a character takes the width Unicode gives it: 2 for East
// Asian wide and fullwidth characters, 0 for combining marks and format
// characters, 1 for all others; a byte that begins no valid sequence takes
// one column, as a character of a one-byte code does. Control characters
// other than tab are drawn as one blank each.
#pragma once

#include <cstdint>

namespace kelt {

// One character of a text: its bytes, its columns, and whether it is drawn
// as a blank in its place.
struct TextChar {
  int len;
  int width;
  bool blank;
};

// The character at p, of the n > 0 bytes there.
TextChar text_char(const char* p, int64_t n);

// The length of the valid UTF-8 sequence of two or more bytes at p (at most
// n bytes), or 0.
int utf8_length(const unsigned char* p, int64_t n);

// Whether a byte is a character of one byte and one column drawn as itself:
// printable ASCII or a tab.
inline bool is_plain_byte(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 0x20 && u < 0x7F) || u == '\t';
}

// Whether each of n bytes of text is such a character.
bool is_plain(const char* p, int64_t n);
// The end of the run of bytes below 0x80, each one column, at p from i on,
// before end.
int64_t ascii_run_end(const char* p, int64_t i, int64_t end);

// The columns of n bytes of text.
int64_t display_width(const char* p, int64_t n);

// The bytes of the longest start of the n bytes at p that takes at most
// cols columns: characters whole, zero-width ones behind the last one taken.
int64_t bytes_within(const char* p, int64_t n, int64_t cols);

}  // namespace kelt
