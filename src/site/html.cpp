/*
 * Escapes text for the place where it will stand: markup, a URL's path or a script string. The
 * escapes can be nested, a URL for an attribute passing through url_path first and html second.
 */
#include "site/html.h"

#include <cstdint>

#include "base/xml_escape.h"

namespace kelt {

// XML's escaping of the picture's texts serves HTML too; here quotes are
// added, since values stand in attributes, and tabs and line feeds stay.
void put_html(std::string& out, std::string_view text) {
  size_t from = 0;
  // Runs one step past the end so that the text after the last special character is put out too:
  // a"b goes out as a, &quot; and b.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '"' && text[i] != '\'' && text[i] != '\t' && text[i] != '\n')
      continue;
    put_escaped(out, text.data() + from, static_cast<int64_t>(i - from));
    if (i == text.size()) break;
    out += text[i] == '"' ? "&quot;" : text[i] == '\'' ? "&#39;" : text[i] == '\t' ? "\t" : "\n";
    from = i + 1;
  }
}

std::string html(std::string_view text) {
  std::string out;
  put_html(out, text);
  return out;
}

std::string url_path(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : path) {
    // Unsigned, since a byte above 127 could be negative as a char and give a wrong index into
    // kHex.
    auto c = static_cast<unsigned char>(ch);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

void put_js_string(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == '<') {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
}

}  // namespace kelt
