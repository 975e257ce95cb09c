/*
 * Shares one changeable list of writers, the text drawing first.
 */
#include "generate/drawing.h"

#include "generate/canvas.h"

namespace kelt {

std::array<const Drawing*, 2>& writers() {
  // The null slot is one draw() would skip.
  static std::array<const Drawing*, 2> all = {&text_drawing(), nullptr};
  return all;
}

}  // namespace kelt
