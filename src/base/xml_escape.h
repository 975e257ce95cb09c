// Source text as XML character data, for the picture and the site's pages.
#pragma once

#include <cstdint>
#include <string>

namespace kelt {

// Appends the n bytes of text to out: markup characters escaped, UTF-8
// sequences kept, any other byte above 127 taken as Latin-1, tabs as blanks,
// and control characters, which XML does not allow, shown as U+FFFD.
void put_escaped(std::string& out, const char* text, int64_t n);

}  // namespace kelt
