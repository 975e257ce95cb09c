// The command: the command line read once, its options handed to the tree,
// the site or the drawing of one source.
#pragma once

namespace kelt {

// Reads the command line, runs the command and ends the process.
[[noreturn]] void run_main(int argc, char** argv);
// The same up to the process end: returns the exit code instead.
int run_command(int argc, char** argv);

}  // namespace kelt
