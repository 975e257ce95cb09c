// Puts every process-wide instance of a run back to its start state, so
// that one process can run the command again.
// transitional: until every part of a run is made by the drawing
#pragma once

namespace kelt {

// Ends what the last run left (end_run), and restores the settings, the
// output directory, the chosen functions, the site and the console.
void run_reset();

}  // namespace kelt
