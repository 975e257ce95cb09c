// The command: the command line read once, its options handed to the tree,
// the site or the drawing of one source.
#pragma once

#include <optional>

#include "base/messages.h"
#include "base/options.h"

namespace kelt {

// Reads the command line into opts; the exit code when the reading ends the
// run (no argument, a bad option, --help, --version), after its lines on con.
std::optional<int> read_options(Console& con, int argc, char** argv, Options& opts);

// Reads the command line, runs the command and ends the process.
[[noreturn]] void run_main(int argc, char** argv);
// The same up to the process end: returns the exit code instead.
int run_command(int argc, char** argv);

}  // namespace kelt
