// The end of a run that a failure cut short: what its parts still hold is
// released, closed or removed, in this one place.
#pragma once

#include "analysis/analysis_state.h"
#include "files/run.h"

namespace kelt {

// Frees the analysis' pools and the run's buffers, ends the generation
// (the lines that wait still go to the output), closes the source and the
// run's files (an unfinished output removed) and starts the record and the
// analysis anew.
// transitional: until the parts are made by the drawing and close themselves
void end_run(Run& run, Analysis& a);

}  // namespace kelt
