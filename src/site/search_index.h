// The search index of the site: the names of all functions, sorted, in
// pieces of at most kPieceBytes, each a script (_kelt/search-<n>.js) that
// hands its names to the page's script, and a table of the pieces
// (_kelt/search.js) with the first and last name of each. A page loads the
// table when the search is first used and then only the pieces it needs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "site/site_state.h"
#include "site/source_record.h"

namespace kelt {

inline constexpr size_t kPieceBytes = 256 * 1024;

// Writes the table and the pieces into dir (the site's _kelt), removing
// pieces of an earlier run that are no longer part of it; false, with errno
// set, when one cannot be written.
bool write_search_index(const SiteState& st, const std::string& dir,
                        const std::vector<SourceRecord>& records);

}  // namespace kelt
