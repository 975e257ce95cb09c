// The names of the files a run writes, derived from a name beside them.
#pragma once

#include <cstddef>
#include <string>

namespace kelt {

struct Console;

// Whether path is a directory (a link to one included).
bool is_directory(const std::string& path);
// The length of the base of a path: the path up to the first '.' of its last
// component, dots that begin that component not counted, so that the files
// named from it go beside it (kernel/fork.c: kernel/fork; .hidden.c: .hidden).
size_t base_length(const std::string& path);
// The path without a leading '/' and without '.' and '..' components, a
// '..' taking back the component before it (../lib/x.c: lib/x.c).
std::string path_below(const std::string& path);
// The directory dir names, without the '/'s that end it ("/" stays).
std::string trimmed_dir(const std::string& dir);

// The routines that name files under the output directory (-o) take it as
// output_dir, that directory or empty: the files go beside the source.

// The base every derived name of the source src starts with: its own base,
// or with -o that of its path under the directory, without a leading '/'
// and without '.' and '..' components, a '..' taking back the component
// before it (../lib/x.c and src/../lib/x.c: <dir>/lib/x).
std::string output_base(const std::string& output_dir, const std::string& src);
// With -o, the names of a source whose base another source of the run has
// start with its whole path under the directory instead (out/x.1.c), so
// that every source has names of its own; beside the source, its path.
std::string output_whole(const std::string& output_dir, const std::string& src);
// The derived name of the source src with the extension: its whole_stem,
// when it has one (see set_whole_stem), else its output_base.
std::string make_name(const std::string& output_dir, const std::string& whole_stem,
                      const std::string& src, const char* extension);
// With -o, the first directory of path below the output directory that is
// a link leading out of it; empty when there is none.
std::string link_out_of_output(const std::string& output_dir, const std::string& path);
// With -o, creates the directories that the derived names of the source
// src need (mode 0777 less the umask); false after printing the failed
// call's line, or the line of a directory that is a link out of the output
// directory, which is never written through.
bool make_output_dirs(Console& con, const std::string& output_dir, const std::string& src);

}  // namespace kelt
