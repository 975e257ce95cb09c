// The structogram generation: reads the workfile and writes the drawing.
#pragma once

#include <cstdint>

#include "generate/generation_state.h"

namespace kelt {

// Draws every record of the workfile; returns 1 when the drawing has no
// structure, else 0.
int16_t gen_run(Generation& g);
// The same from the record at workfile offset from on (after the outermost
// one), for the drawing of one function (fn_draw_one) whose records begin
// there or behind; it ends with that function.
int16_t gen_run_from(Generation& g, int64_t from);
// The pages that a drawing of width columns spans at the run's page width.
int64_t pages_for(const Settings& s, int64_t width);
// Sizes the drawing from the current record, the outermost one.
void gen_setup(Generation& g);
// The handlers of structure-begin and structure-element records.
void gen_struct(Generation& g);
void gen_element(Generation& g);

}  // namespace kelt
