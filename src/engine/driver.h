// The program entry and the order of a run.
#pragma once

namespace kelt {

// Reads the command line, runs the driver and ends the process.
[[noreturn]] void run_main(int argc, char** argv);
// The same up to the process end: returns the exit code instead.
int run_command(int argc, char** argv);
// One run from context set-up to the result line; returns the exit code.
int run_driver();
// The start of a run: the context set up, the source opened and the
// workfile created; returns 0, or the exit code of a run that ends there.
int open_run_files();

}  // namespace kelt
