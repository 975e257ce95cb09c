// The columns of characters as the drawing counts them, from the Unicode
// data: each row a character's bytes and what they take.
#include "base/display_width.h"

#include <gtest/gtest.h>

#include <string>

namespace kelt {
namespace {

struct CharCase {
  const char* name;
  std::string bytes;
  int len;
  int width;
  bool blank;
};

const CharCase kChars[] = {
    {"ASCII letter", "a", 1, 1, false},
    {"tab", "\t", 1, 1, false},
    {"form feed", "\f", 1, 1, true},
    {"DEL", "\x7f", 1, 1, true},
    {"a umlaut", "\xC3\xA4", 2, 1, false},
    {"C1 control NEL", "\xC2\x85", 2, 1, true},
    {"soft hyphen (Cf)", "\xC2\xAD", 2, 0, false},
    {"combining acute (Mn)", "\xCC\x81", 2, 0, false},
    {"combining enclosing circle (Me)", "\xE2\x83\x9D", 3, 0, false},
    {"zero width space (Cf)", "\xE2\x80\x8B", 3, 0, false},
    {"byte order mark (Cf)", "\xEF\xBB\xBF", 3, 0, false},
    {"CJK ideograph (W)", "\xE6\xBC\xA2", 3, 2, false},
    {"fullwidth A (F)", "\xEF\xBC\xA1", 3, 2, false},
    {"ideographic tone mark, Mn and W", "\xE3\x80\xAA", 3, 0, false},
    {"emoji (W)", "\xF0\x9F\x98\x80", 4, 2, false},
    {"Latin-1 e acute", "\xE9", 1, 1, false},
    {"a lead byte at the end", "\xC3", 1, 1, false},
    {"overlong NUL", "\xC0\x80", 1, 1, false},
    {"surrogate", "\xED\xA0\x80", 1, 1, false},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", 1, 1, false},
};

TEST(DisplayWidth, CharactersTakeTheirColumns) {
  for (const CharCase& c : kChars) {
    SCOPED_TRACE(c.name);
    TextChar t = text_char(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(t.len, c.len);
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.blank, c.blank);
  }
}

// Where a text is cut: never inside a character, and the zero-width ones
// stay with the character before them.
TEST(DisplayWidth, CutsKeepCharactersWhole) {
  const std::string kan = "\xE6\xBC\xA2";
  const std::string text = "ab" + kan + "e\xCC\x81x";
  EXPECT_EQ(display_width(text.data(), static_cast<int64_t>(text.size())), 6);
  EXPECT_EQ(bytes_within(text.data(), static_cast<int64_t>(text.size()), 3), 2);
  EXPECT_EQ(bytes_within(text.data(), static_cast<int64_t>(text.size()), 4), 5);
  EXPECT_EQ(bytes_within(text.data(), static_cast<int64_t>(text.size()), 5), 8);
  std::string ascii(100, 'a');
  EXPECT_EQ(bytes_within(ascii.data(), 100, 70), 70);
}

}  // namespace
}  // namespace kelt
