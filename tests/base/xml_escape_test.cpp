// Source text as XML character data: one case per rule.
#include "base/xml_escape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kelt::test {
namespace {

struct EscapeCase {
  const char* text;
  const char* escaped;
};

const EscapeCase kEscapes[] = {
    {"a = b;", "a = b;"},                            // printable ASCII as it is
    {"a<b && c>d", "a&lt;b &amp;&amp; c&gt;d"},      // markup characters
    {"x = \"\xC3\xA9\xE5\xAD\x97\";", "x = \"\xC3\xA9\xE5\xAD\x97\";"},  // UTF-8 kept
    {"caf\xE9", "caf\xC3\xA9"},                      // a lone byte above 127 is Latin-1
    {"\xEF\xBF\xBE", "\xC3\xAF\xC2\xBF\xC2\xBE"},    // U+FFFE is no XML character
    {"a\tb", "a b"},                                 // a tab is a blank
    {"a\x01\x7F" "b", "a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},  // control characters
};

TEST(XmlEscape, EachRule) {
  for (const EscapeCase& c : kEscapes) {
    std::string out = "<";  // appended to what is there
    std::string text = c.text;
    put_escaped(out, text.data(), static_cast<int64_t>(text.size()));
    EXPECT_EQ(out, std::string("<") + c.escaped) << c.text;
  }
}

}  // namespace
}  // namespace kelt::test
