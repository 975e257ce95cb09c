// The index of the site (index.html): the totals, the link to the most
// complex functions, then the root's directories with their totals, its
// files with their states, functions and links, and its functions.
#pragma once

#include <string>

#include "site/dir_tree.h"
#include "site/site_state.h"

namespace kelt {

// root is the listing of the site's root; false, with errno set, when the
// file cannot be written.
bool write_site_index(const SiteState& st, const std::string& file, const DirListing& root,
                      const std::string& site, const std::string& options);

}  // namespace kelt
