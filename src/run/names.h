// The names of the files a run writes, derived from a name beside them.
#pragma once

#include <cstddef>
#include <string>

namespace kelt {

// The length of the base of a path: the path up to the first '.' of its last
// component, dots that begin that component not counted, so that the files
// named from it go beside it (kernel/fork.c: kernel/fork; .hidden.c: .hidden).
size_t base_length(const std::string& path);
// The base of src_name, then the extension, into field; with an output
// directory, the base of the source's path below it (site_rel).
void make_name(std::string& field, const char* extension);
// The directory that derived files go to ("" for beside the source).
void set_output_dir(const std::string& dir);
const std::string& output_dir();
// The path of a source below an output directory: as given, without a
// leading '/' and without '.' and '..' components (../lib/x.c: lib/x.c).
std::string site_rel(const std::string& path);

}  // namespace kelt
