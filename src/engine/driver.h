// The order of one source's drawing: context, source, workfile, analysis,
// output file, generation, clean-up, page splitting, result line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/options.h"
#include "files/run.h"
#include "generate/function_measures.h"
#include "generate/function_pictures.h"

namespace kelt {

// What the caller asks of one source's drawing.
struct SourceRequest {
  std::string path;
  // the stem of the derived names where the tree gives the source its whole
  // name; empty: its base
  std::string whole_stem;
  // set by the site: asked once for the directory that the pictures of the
  // source's functions go into, when they can be drawn
  std::function<std::string()> picture_dir;
};

// How one source's drawing ended.
struct Outcome {
  int exit_code = 0;
  uint8_t run_status = 0;
  // a RunFailure ended the drawing: its lines are printed, and no line of
  // the drawing's end follows (a source's child leaves no record)
  bool failed = false;
  // the pictures of the functions, when the request asked for them
  std::vector<FunctionPicture> pictures;
  // their measures, one each, in the same order
  std::vector<FunctionMeasure> measures;
};

// Draws one source, start and closing line included; a failure inside is
// caught here, after the run's files are closed and an unfinished output
// removed.
Outcome draw_one_source(const Options& opt, Console& con, const SourceRequest& req);
struct Analysis;
struct Generation;

// One run from context set-up to the result line, with the pictures of the
// functions when req asks for them; returns the exit code.
int run_driver(Run& run, Analysis& a, Generation& g, const SourceRequest& req, Outcome& out);
// The start of a run: the context set up, the source opened and the
// workfile created; returns 0, or the exit code of a run that ends there.
int open_run_files(Run& run);

}  // namespace kelt
