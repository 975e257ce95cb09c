// Where the files of a source go in the site, and how pages reach them.
#pragma once

#include <string>

#include "run/names.h"

namespace kelt {

// The way from a page at rel up to the site's root: "../" per directory.
std::string root_of(const std::string& rel);
// The names in the site, relative to its root: the page, and the drawing
// and the picture of the whole file (named from the base, as beside a source).
std::string page_of(const std::string& rel);
std::string drawing_of(const std::string& rel);
std::string picture_of(const std::string& rel);
// The last component of a path.
std::string leaf_of(const std::string& rel);
// Makes the directories of path below root (mode 0777 less the umask);
// false when one cannot be made.
bool make_dirs_for(const std::string& root, const std::string& path);

}  // namespace kelt
