/*
 * Turns bytes into field text and back; since '%' is itself escaped, read_field() can undo the
 * escapes without knowing the Field kind.
 */
#include "site/record_text.h"

#include <charconv>

namespace kelt {
namespace {

bool escaped(unsigned char c, Field kind) {
  return c < 0x20 || c == 0x7f || c == '%' || (kind == Field::kWord && c == ' ');
}

}  // namespace

// Runs of plain bytes go out whole; only the escaped ones one by one.
void put_field(std::string& out, std::string_view bytes, Field kind) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t plain = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    // As a word, `a b%` becomes `a%20b%25`; as a text its blank stays.
    if (!escaped(c, kind)) continue;
    out.append(bytes.substr(plain, i - plain));
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
    plain = i + 1;
  }
  out.append(bytes.substr(plain));
}

bool read_field(std::string_view field, std::string& bytes) {
  bytes.clear();
  for (size_t at = 0;;) {
    size_t escape = field.find('%', at);
    bytes.append(field.substr(at, escape - at));
    if (escape == std::string_view::npos) return true;
    unsigned value = 0;
    const char* digits = field.data() + escape + 1;
    // The size is tested first, so from_chars() reads no byte behind the field; the end it returns
    // must be digits + 2, or `%4z` would pass as 4.
    if (escape + 3 > field.size() || std::from_chars(digits, digits + 2, value, 16).ptr != digits + 2)
      return false;
    bytes += static_cast<char>(value);
    at = escape + 3;
  }
}

}  // namespace kelt
