// The measures of a source's functions for the site's tables: lines of
// source, depth of nesting and decisions, read from the function index and
// the body's records in the workfile.
#pragma once

#include <cstdint>
#include <vector>

#include "files/run.h"

namespace kelt {

// kUnmeasured where the body did not close: its records are not complete.
inline constexpr int64_t kUnmeasured = -1;

struct FunctionMeasure {
  int64_t lines = 0;  // from the header's line to the body's end, both counted
  // the most control structures (if, switch, for, while, do, control macro)
  // that stand inside each other; 0 for a body without one
  int64_t depth = kUnmeasured;
  // one per if (an else if is an if of its own), case label (default not
  // counted) and loop
  int64_t decisions = kUnmeasured;
};

// Every function of the index in source order, while the workfile is open;
// none when the index was not kept.
std::vector<FunctionMeasure> measure_functions(Run& run);

}  // namespace kelt
