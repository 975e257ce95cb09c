// The order of one source's drawing: context, source, workfile, analysis,
// output file, generation, clean-up, page splitting, result line.
#pragma once

#include <cstdint>
#include <string>

#include "base/messages.h"
#include "base/options.h"
#include "files/run.h"

namespace kelt {

// What the caller asks of one source's drawing.
struct SourceRequest {
  std::string path;
  // the stem of the derived names where the tree gives the source its whole
  // name; empty: its base
  std::string whole_stem;
};

// How one source's drawing ended.
struct Outcome {
  int exit_code = 0;
  uint8_t run_status = 0;
  // a RunFailure ended the drawing: its lines are printed, and no line of
  // the drawing's end follows (a source's child leaves no record)
  bool failed = false;
};

// Draws one source, start and closing line included; a failure inside is
// caught here, after the run's files are closed and an unfinished output
// removed.
Outcome draw_one_source(const Options& opt, Console& con, const SourceRequest& req);
// One run from context set-up to the result line; returns the exit code.
int run_driver(Run& run);
// The start of a run: the context set up, the source opened and the
// workfile created; returns 0, or the exit code of a run that ends there.
int open_run_files(Run& run);

}  // namespace kelt
