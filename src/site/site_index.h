// The index of the site (index.html): the totals, then the tree of the
// sources as nested directories, each file with its state, its number of
// functions and its links.
#pragma once

#include <string>
#include <vector>

#include "site/site_state.h"
#include "site/source_record.h"

namespace kelt {

// records sorted by rel; false, with errno set, when the file cannot be written.
bool write_site_index(const SiteState& st, const std::string& file,
                      const std::vector<SourceRecord>& records, const std::string& site,
                      const std::string& options);

}  // namespace kelt
