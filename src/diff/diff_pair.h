// One pair of versions compared: both drawn, their functions matched by
// name (the k-th of a name with the k-th), the changed ones on the console
// and on the pair's page.
#pragma once

#include "diff/diff_state.h"
#include "tree/tree_run.h"

namespace kelt {

// The pair's code: 0 same, 1 differ, or the code of a drawing in trouble.
int compare_pair(const Command& cmd, DiffState& st, const DiffPair& pair);
// The totals as the console and the page say them.
std::string diff_totals_text(const DiffTotals& totals);

}  // namespace kelt
