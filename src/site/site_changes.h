// The marks of -s -d<rev> on the site's pages: the changes page's name,
// and the link beside a function that changed since rev.
#pragma once

#include <string>

#include "site/site_state.h"

namespace kelt {

inline const std::string kChangesPage = "_kelt/changes.html";

// The mark of the function of the source rel on a page whose way to the
// site's root is root: a link to its place on the changes page, or empty
// when it did not change (or the run compares with no revision).
std::string changed_mark(const SiteState& st, const std::string& rel, const std::string& name,
                         const std::string& root);
// The link to the changes page on the index, or empty without one.
std::string changes_link(const SiteState& st);
// Writes the changes page into the site, or removes the one of an earlier
// run when there is none; false, with errno set, when it cannot be written.
bool write_changes_page(const SiteState& st, const std::string& dir);

}  // namespace kelt
