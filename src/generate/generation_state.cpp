#include "generate/generation_state.h"

#include <cstdlib>
#include <optional>

#include "generate/canvas.h"

namespace kelt {
namespace {

std::optional<Generation>& legacy_slot() {
  static std::optional<Generation> generation;
  return generation;
}

}  // namespace

Canvas::~Canvas() {
  std::free(work_line);
  std::free(frame_line);
}

ColumnStack::~ColumnStack() {
  for (BoxEntry* e = top; e != nullptr && e != &root;) {
    BoxEntry* parent = e->parent;
    if (e->flags & BoxEntry::POOL_HEAD) delete[] e;
    e = parent;
  }
}

Generation::Generation(Run& run) : run(run), writers{&text_drawing(), nullptr} {}

Generation& legacy_generation() {
  std::optional<Generation>& slot = legacy_slot();
  if (!slot) slot.emplace(legacy_run());
  return *slot;
}

void reset_legacy_generation() { legacy_slot().emplace(legacy_run()); }

}  // namespace kelt
