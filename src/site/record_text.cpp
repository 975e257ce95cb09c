#include "site/record_text.h"

#include <charconv>

namespace kelt {
namespace {

bool escaped(unsigned char c, Field kind) {
  return c < 0x20 || c == 0x7f || c == '%' || (kind == Field::kWord && c == ' ');
}

}  // namespace

void put_field(std::string& out, std::string_view bytes, Field kind) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (!escaped(c, kind)) {
      out += ch;
      continue;
    }
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
}

bool read_field(std::string_view field, std::string& bytes) {
  bytes.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      bytes += field[i];
      continue;
    }
    unsigned value = 0;
    const char* at = field.data() + i + 1;
    if (i + 3 > field.size() || std::from_chars(at, at + 2, value, 16).ptr != at + 2) return false;
    bytes += static_cast<char>(value);
    i += 2;
  }
  return true;
}

}  // namespace kelt
