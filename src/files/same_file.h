// Whether two names lead to one file: the same name, or the same file
// under another name (a link).
#pragma once

#include <sys/stat.h>

#include <string>

namespace kelt {

inline bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa;
  struct stat sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace kelt
