// The cross-reference of the site: for each page a piece, _kelt/x/<page
// without .html>.js, that its script loads to link the names of its lines
// and pictures and to list each function's "calls" and "called from". A
// source's child writes the names its functions use (_kelt/x/<...>.u,
// NameUses::text); the parent reads them once to know who names whom, and
// again page by page to write the pieces, each only when its bytes change.
//
// A name links to the definitions of its name in the same file, else to
// those in the same directory, else to all (DefIndex); more than one is a
// list, which counts for none of them in "called from". The parent holds
// the index of the definitions and one pair of 4-byte numbers (a caller, a
// callee) per function and name of it that links to one definition; never
// the names, which are read back page by page.
#pragma once

#include <string>
#include <vector>

#include "site/site_state.h"
#include "site/source_record.h"

namespace kelt {

// Writes the piece of every page of records (sorted by rel) into the site
// at dir, on up to jobs threads; false, with errno set, and the file in
// failed, when one cannot be written.
bool write_xref(const SiteState& st, const std::string& dir,
                const std::vector<SourceRecord>& records, int jobs, std::string& failed);

}  // namespace kelt
