// The page of the most complex functions of the tree (_kelt/complex.html):
// the 200 with the most decisions, the deeper nesting first among as many,
// then by path and line; each with its picture as a thumbnail
// (_kelt/complex/<n>.svg, copied from its source's page) that links to the
// function on its page.
#pragma once

#include <string>
#include <vector>

#include "site/site_state.h"
#include "site/source_record.h"

namespace kelt {

inline const std::string kComplexPage = "_kelt/complex.html";
inline constexpr size_t kComplexCount = 200;

// records sorted by rel; false, with errno set and failed the file, when a
// file cannot be written.
bool write_complex_page(const SiteState& st, const std::string& dir,
                        const std::vector<SourceRecord>& records, const std::string& site,
                        std::string& failed);

}  // namespace kelt
