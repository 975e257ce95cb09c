// The hint after a run without -m that left a structure open: a source with
// '//' or a line that begins with '#' may be modern C, which -m reads.
#pragma once

#include <string>

namespace kelt {

// Whether the file holds "//" or a line whose first character other than
// blanks and tabs is '#'; false when it cannot be read.
bool looks_like_modern_c(const std::string& path);
// The hint line on standard error, when the source looks like modern C.
void hint_modern_c(const std::string& path);

}  // namespace kelt
