// The exit codes of a run, the one list of them.
#pragma once

namespace kelt {

enum ExitCode : int {
  kExitOk = 0,
  kExitBadOption = 1,     // an option the run cannot take
  kExitNoFile = 2,        // a file could not be opened, created or read
  kExitNoStructure = 3,   // the drawing has no structure
  kExitSlice = 3,         // a page slice could not be written
  kExitOpen = 4,          // a structure was left open
  kExitReopen = 254,      // the drawing could not be read back for its pages
  kExitFatal = 255,       // a failure that ends the run
  kExitUsage = 255,       // the command line is not understood
};

}  // namespace kelt
