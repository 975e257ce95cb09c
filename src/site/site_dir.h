// The directory of a site: made or found, its own files (_kelt), and the
// files of a source that is gone.
#pragma once

#include <string>
#include <vector>

#include "site/manifest.h"

namespace kelt {

// The site's own files, beside the pages.
inline const std::string kOwnDir = "_kelt";
inline const std::string kManifest = "_kelt/manifest.txt";
// The console line of a page or file of the site that cannot be written.
inline constexpr const char* kPageFailed = "Site page '%s' cannot be written";

// Makes dir, or finds it a site (its manifest read into old) or empty; false
// after its console line when it is neither, or cannot be made.
bool prepare_dir(const std::string& dir, Manifest& old);
// Removes the page, drawing and picture of the source at rel, and the
// directories that held nothing else.
void remove_source_files(const std::string& dir, const std::string& rel);
// Writes the style sheet and the script; false, with errno set, on failure.
bool write_assets(const std::string& dir);
// --title: the site's name; empty for none.
void set_site_title(const std::string& title);
// The site's name in its pages: the title given, else the last component of
// the directory that holds every PATH (a file's own directory), or, where
// the PATHs name none (files of the current directory), of the site's
// directory dir.
std::string site_name_of(const std::vector<std::string>& paths, const std::string& dir);

}  // namespace kelt
