/*
 * Starts a generation with only the text writer set, and frees its line buffers and leftover box
 * pools.
 */
#include "generate/generation_state.h"

#include <cstdlib>
#include <optional>

#include "generate/canvas.h"

namespace kelt {
Canvas::~Canvas() {
  std::free(work_line);
  std::free(frame_line);
}

ColumnStack::~ColumnStack() {
  for (BoxEntry* e = top; e != nullptr && e != &root;) {
    // Read before the delete, since e lies in the pool it heads.
    BoxEntry* parent = e->parent;
    if (e->flags & BoxEntry::POOL_HEAD) delete[] e;
    e = parent;
  }
}

Generation::Generation(Run& run) : run(run), canvas(run.con), writers{&text_drawing(), nullptr} {}

}  // namespace kelt
