// The boxes of one function's picture as a tree: the picture's box groups
// (statement texts, ifs, loops, switches, their branches and cases) with
// their texts, source lines and places in the picture. The compared
// function is held whole, so memory follows its size, not the source's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelt {

// ORDER KINDS: as kKindClass in box_tree.cpp.
enum class TreeBoxKind : uint8_t {
  kRoot,    // the function: its header text and body
  kText,    // a line of statement text
  kIf,
  kSwitch,
  kLoop,    // while and for
  kDo,      // do ... while
  kBranch,  // a column of an if
  kCase,    // a column of a switch
};

// A box's place in its picture (picture units).
struct BoxArea {
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  bool empty() const { return x1 < x0; }
};

struct TreeBox {
  TreeBoxKind kind = TreeBoxKind::kRoot;
  std::string text;  // a statement's text, or a structure's header
  int64_t line = 0;
  int64_t end = 0;
  BoxArea area;
  BoxArea head;  // a structure's header: where a change of its text shows
  int64_t parent = -1;
  std::vector<int64_t> children;
  uint64_t hash = 0;     // of the kind, the text and the children's hashes
  uint64_t letters = 0;  // a signature of the text's letter pairs
};

struct BoxTree {
  std::vector<TreeBox> boxes;  // boxes[0] is the root
};

// The tree of a picture's SVG text; a picture without boxes gives the root
// alone.
BoxTree read_box_tree(std::string_view svg);

// Whether a box counts as a box of the drawing (a branch of an if is only
// a column of it, the root the function itself).
bool counts_as_box(TreeBoxKind kind);

}  // namespace kelt
