// The names of the files a run writes, derived from a name beside them.
#pragma once

#include <cstddef>
#include <string>

namespace kelt {

// The length of the base of a path: the path up to the first '.' of its last
// component, dots that begin that component not counted, so that the files
// named from it go beside it (kernel/fork.c: kernel/fork; .hidden.c: .hidden).
size_t base_length(const std::string& path);
// The base of src_name, then the extension, into field.
void make_name(std::string& field, const char* extension);

}  // namespace kelt
