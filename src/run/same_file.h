// Whether two names lead to one file: the same name, or the same file
// under another name (a link).
#pragma once

#include <sys/stat.h>

#include <cstring>

namespace kelt {

inline bool same_file(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return true;
  struct stat sa;
  struct stat sb;
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace kelt
