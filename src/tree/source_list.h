// The sources of one command: the PATHs in the order given, a directory
// standing for the C files below it, each with the base of its outputs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kelt {

inline constexpr size_t kNoSource = static_cast<size_t>(-1);

struct Source {
  std::string path;  // as given, or as found below a directory that was given
  std::string base;  // output_base(path): the derived names are base + extension
  // a directory that could not be read: the failed call and its errno; no run
  const char* dir_call = nullptr;
  int dir_error = 0;
  // a directory that was given with no C source below it: no run
  bool empty_dir = false;
  // an earlier source whose outputs have the same names: this one is not run
  size_t same_base_as = kNoSource;
};

// Whether path is a directory (a link to one included).
bool is_source_dir(const std::string& path);
// Every PATH in turn: a directory (or a link to one, when given) stands for
// the regular files below it whose names end in ".c", in byte order of
// their paths, links to directories below it not followed, or, when there
// is none, for a source marked empty_dir; anything else stands for itself. A source whose base an earlier one has is marked.
std::vector<Source> list_sources(const std::vector<std::string>& paths);

}  // namespace kelt
