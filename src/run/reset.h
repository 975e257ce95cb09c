// Puts every global of a run back to its start state, so that one process
// can run the program again (the fuzz target does, run after run).
#pragma once

namespace kelt {

// Releases what the last run allocated and left open, and restores the
// context, the settings, the node table and the stack roots.
void run_reset();

}  // namespace kelt
