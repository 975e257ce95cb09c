// The sources of a site run, by their files: no file of the site (page,
// index, search piece, asset) is ever written over one of them, whatever
// its name.
#pragma once

#include <string>

#include "site/site_state.h"
#include "tree/source_list.h"

namespace kelt {

// Notes the file of every source of the list, and the hash of the content
// of each that the site names (st.run.sources).
void guard_sources(SiteState& st, const SourceList& sources);
// Whether the name leads to the file of a source noted.
bool is_a_source(const SiteState& st, const std::string& name);

}  // namespace kelt
