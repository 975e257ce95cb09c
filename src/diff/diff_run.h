// The comparison of two versions of sources (-d): each pair drawn in a
// private directory, its functions matched by name and their trees of
// boxes compared, a line per changed function on the console and the
// comparison page beside the newer version (or under -o).
#pragma once

#include "tree/tree_run.h"

namespace kelt {

// -d OLD NEW, -d<rev> [FILE...]: 0 when every compared function has the
// same structure and text, 1 when one differs, 2 or more for trouble (a
// source that cannot be read gives its own code).
int diff_run(const Command& cmd);

}  // namespace kelt
