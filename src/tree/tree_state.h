// The tree's state: what a run over several sources holds while it lasts.
#pragma once

#include <string>
#include <vector>

namespace kelt {

// A private directory this process made, with the lock it keeps on it.
struct HeldDir {
  std::string dir;
  int lock = -1;
};

struct TreeState {
  std::vector<HeldDir> held;
};

}  // namespace kelt
