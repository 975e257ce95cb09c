/*
 * Derives the names of a source's files in the site from its relative path by string work alone;
 * only make_dirs_for touches the disk.
 */
#include "site/site_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/names.h"

namespace kelt {

std::string root_of(const std::string& rel) {
  std::string up;
  for (char c : rel) {
    // "a/b/c.cpp" has two slashes and gives "../../"; a name without a slash gives an empty
    // string.
    if (c == '/') up += "../";
  }
  return up;
}

std::string page_of(const std::string& rel) { return rel + ".html"; }
std::string stem_of(const std::string& rel, bool whole_name) {
  return whole_name ? rel : rel.substr(0, base_length(rel));
}
std::string drawing_of(const std::string& stem) { return stem + ".nas"; }
std::string picture_of(const std::string& stem) { return stem + ".svg"; }

namespace {
// a page's name without its ".html", below the links' directory
std::string xref_stem(const std::string& page) {
  // The size test keeps the subtraction from wrapping on short names; "a/b.cpp.html" ends as
  // "_kelt/x/a/b.cpp".
  size_t n = page.size() >= 5 && page.compare(page.size() - 5, 5, ".html") == 0 ? page.size() - 5
                                                                                 : page.size();
  return "_kelt/x/" + page.substr(0, n);
}
}  // namespace

std::string xref_piece_of(const std::string& page) { return xref_stem(page) + ".js"; }
std::string uses_file_of(const std::string& page) { return xref_stem(page) + ".u"; }

std::string leaf_of(const std::string& rel) {
  size_t slash = rel.rfind('/');
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

bool make_dirs_for(const std::string& root, const std::string& path) {
  // Parents come first, and what follows the last slash is not made: "a/b/c.html" makes a, then
  // a/b.
  for (size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string dir = (root.empty() ? "" : root + '/') + path.substr(0, slash);
    if (dir.empty()) continue;  // the root of an absolute path
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace kelt
