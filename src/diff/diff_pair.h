// One pair of versions compared: both drawn, their functions matched by
// name (the k-th of a name with the k-th), the changed ones on the console
// and on the pair's page.
#pragma once

#include <map>

#include "diff/diff_page.h"
#include "diff/diff_state.h"
#include "tree/tree_run.h"

namespace kelt {

// The pair's code: 0 same, 1 differ, or the code of a drawing in trouble.
int compare_pair(const Command& cmd, DiffState& st, const DiffPair& pair);
// A pair's place on a page of many (the site's changes page).
struct PairOnPage {
  DiffPage& page;
  std::string ids;   // begins the ids of its sections
  std::string link;  // the way from the page to the newer version's page
  std::map<std::string, std::string> changed;  // the changed functions' ids, by name
};
// The pair compared as compare_pair does, its lists and sections onto the
// page, with a heading of its own.
int compare_pair_onto(const Command& cmd, DiffState& st, const DiffPair& pair, PairOnPage& on);
// The line of the run's totals, when it compared a pair.
void print_diff_totals(const Command& cmd, const DiffState& st);
// The totals as the console and the page say them.
std::string diff_totals_text(const DiffTotals& totals);

}  // namespace kelt
