// The names of the files a run writes, derived from a name beside them.
#pragma once

#include <cstddef>
#include <string>

namespace kelt {

// Whether path is a directory (a link to one included).
bool is_directory(const std::string& path);
// The length of the base of a path: the path up to the first '.' of its last
// component, dots that begin that component not counted, so that the files
// named from it go beside it (kernel/fork.c: kernel/fork; .hidden.c: .hidden).
size_t base_length(const std::string& path);
// The path without a leading '/' and without '.' and '..' components, a
// '..' taking back the component before it (../lib/x.c: lib/x.c).
std::string path_below(const std::string& path);
// -o: the directory that the derived files go under; empty (the start
// state) puts them beside the source.
void set_output_dir(const std::string& dir);
const std::string& output_directory();
// The base every derived name of the source src starts with: its own base,
// or with -o that of its path under the directory, without a leading '/'
// and without '.' and '..' components, a '..' taking back the component
// before it (../lib/x.c and src/../lib/x.c: <dir>/lib/x).
std::string output_base(const std::string& src);
// The base of src_name, then the extension, into field.
void make_name(std::string& field, const char* extension);
// With -o, creates the directories that the derived names of src_name
// need (mode 0777 less the umask); false after printing the failed call's
// line.
bool make_output_dirs();

}  // namespace kelt
