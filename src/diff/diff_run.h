// The comparison of two versions of sources (-d): each pair drawn in a
// private directory, its functions matched by name and their trees of
// boxes compared, a line per changed function on the console and the
// comparison page beside the newer version (or under -o).
#pragma once

#include "diff/diff_state.h"
#include "tree/tree_run.h"

namespace kelt {

// -d OLD NEW, -d<rev> [FILE...]: 0 when every compared function has the
// same structure and text, 1 when one differs, 2 or more for trouble (a
// source that cannot be read gives its own code). With -s, -d<rev> draws
// the site, each source with draw, and its changes page.
int diff_run(const Command& cmd, const DrawSource& draw);

// Whether -d<rev> can be compared here: 0, or the code after the line that
// says why not (a revision like an option, no git, no work tree, no such
// commit).
int git_rev_trouble(const Command& cmd);
// The i-th pair of -d<rev>: file with its text at rev, read by git into the
// private directory.
DiffPair git_pair(const DiffState& st, const std::string& rev, const std::string& file, size_t i);

}  // namespace kelt
