// The comparison of a function's two trees of boxes: the children of every
// pair of matched boxes are matched by a weighted longest common
// subsequence (identical subtrees first, then boxes of the same kind with
// the same header, then with similar text), after their common start and
// end are set aside; what is left unmatched is removed or added, and a
// removed box whose subtree (or structure with its header) comes back
// elsewhere is moved, a box inside a new or a gone structure too.
#pragma once

#include <cstdint>
#include <vector>

#include "diff/box_tree.h"

namespace kelt {

// ORDER MARKS: as kMarkNames in diff_page.cpp.
enum class Mark : uint8_t { kSame, kChanged, kAdded, kRemoved, kMoved };

// Boxes of the drawing (counts_as_box) by what happened to them; a box
// added, removed or moved counts with the boxes inside it.
struct BoxCounts {
  int64_t changed = 0;
  int64_t added = 0;
  int64_t removed = 0;
  int64_t moved = 0;
  bool any() const { return changed + added + removed + moved > 0; }
};

// The marks of the boxes of both trees, by index: only the outermost box
// of an added, removed or moved subtree carries its mark.
struct Comparison {
  std::vector<Mark> before;
  std::vector<Mark> after;
  BoxCounts counts;
};

// The most pairs of children whose match is weighed at once: a longer
// changed middle is first cut at its anchors, the subtrees found once on
// each side in the same order; one without anchors is taken as removed and
// added whole, its moves still found.
inline constexpr int64_t kMaxPairs = int64_t{4} << 20;

Comparison compare_trees(const BoxTree& before, const BoxTree& after);

}  // namespace kelt
