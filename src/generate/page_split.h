// Rewrites an output of 2 to 10 pages page after page.
#pragma once

#include "generate/generation_state.h"

namespace kelt {

// The drawing of g, in the output file.
void page_split(const Generation& g);

}  // namespace kelt
