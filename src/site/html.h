// The one place where text becomes HTML, a URL or a script string.
#pragma once

#include <string>
#include <string_view>

namespace kelt {

// Text as HTML character data or attribute value: markup characters and
// quotes escaped, UTF-8 kept, other bytes above 127 taken as Latin-1, and
// control characters shown as U+FFFD; tabs and line feeds stay.
void put_html(std::string& out, std::string_view text);
std::string html(std::string_view text);

// A relative path as the path of a URL: every byte outside the unreserved
// characters and '/' percent-encoded, so that a name with '#', '?', '%' or
// blanks still leads to its file.
std::string url_path(std::string_view path);

// Text as the contents of a double-quoted script string.
void put_js_string(std::string& out, std::string_view text);

}  // namespace kelt
