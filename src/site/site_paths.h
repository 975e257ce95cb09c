// Where the files of a source go in the site, and how pages reach them.
#pragma once

#include <string>

#include "base/names.h"

namespace kelt {

// The way from a page at rel up to the site's root: "../" per directory.
std::string root_of(const std::string& rel);
// The names in the site, relative to its root: the page of the source at
// rel, and the stem of its drawing and picture: its base, as beside a
// source, or its whole name where another source has that base.
std::string page_of(const std::string& rel);
std::string stem_of(const std::string& rel, bool whole_name);
// The drawing and the picture of the whole file, by their stem.
std::string drawing_of(const std::string& stem);
std::string picture_of(const std::string& stem);
// The files of a page's links in the site's own directory: the piece of
// the cross-reference its script loads, and the names its functions use.
std::string xref_piece_of(const std::string& page);
std::string uses_file_of(const std::string& page);
// The last component of a path.
std::string leaf_of(const std::string& rel);
// Makes the directories of path below root (mode 0777 less the umask);
// false when one cannot be made.
bool make_dirs_for(const std::string& root, const std::string& path);

}  // namespace kelt
