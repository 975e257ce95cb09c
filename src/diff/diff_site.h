// -s -o<dir> -d<rev> PATH...: the site of the sources, with a page of the
// changes since rev (the sources changed since it, compared as -d<rev>
// compares them) and the changed functions marked on the site's pages.
#pragma once

#include "tree/tree_run.h"

namespace kelt {

// The site's code; trouble of the comparison (2 or more) raises it, a
// difference does not.
int diff_site_run(const Command& cmd, const DrawSource& draw);

}  // namespace kelt
