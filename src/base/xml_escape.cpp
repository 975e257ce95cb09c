#include "base/xml_escape.h"

#include "base/display_width.h"

namespace kelt {
namespace {

// The length of the UTF-8 sequence at p (at most n bytes) that XML takes as
// one character, or 0 when the bytes there are no such sequence.
int xml_utf8_length(const unsigned char* p, int64_t n) {
  int len = utf8_length(p, n);
  if (len == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;  // U+FFFE, U+FFFF
  return len;
}

}  // namespace

void put_escaped(std::string& out, const char* text, int64_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (int64_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c >= 0x80) {
      if (int len = xml_utf8_length(p + i, n - i); len > 0) {
        out.append(text + i, static_cast<size_t>(len));
        i += len;
        continue;
      }
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '\t') {
      out += ' ';
    } else if (c < 0x20 || c == 0x7F) {
      out += "\xEF\xBF\xBD";
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
}

}  // namespace kelt
