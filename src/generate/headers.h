// The boxes of if and switch, split into branch and case columns by the
// weights the analysis counted, with their header rules.
#pragma once

#include <cstdint>

#include "generate/generation_state.h"

namespace kelt {

// The width of a part with these counts out of split_room, by the weights
// of the if or switch box opened last.
int64_t share_of(const Generation& g, int64_t n_indent, int64_t n_block, int64_t n_empty);

// layout handlers of the record dispatch
void open_branch_box(Generation& g);  // if and switch
void open_then_column(Generation& g);
void open_case_column(Generation& g);

}  // namespace kelt
