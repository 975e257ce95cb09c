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

// The process's command: the signals that must not end it set aside, then
// the command run; returns its exit code, which main returns.
int run_main(int argc, char** argv);
// The command alone: reads the command line, runs it, returns the exit code.
int run_command(int argc, char** argv);

}  // namespace kelt
