/*
 * Ends a run in order: source closed, run files reset, then line buffer freed.
 */
#include "engine/run_end.h"

#include <cstdio>
#include <cstdlib>

namespace kelt {

RunEnd::~RunEnd() {
  if (run_.ctx.src_file != nullptr) std::fclose(run_.ctx.src_file);
  run_.ctx.src_file = nullptr;
  run_files_reset(run_);
  std::free(run_.ctx.line_buf);
  run_.ctx.line_buf = nullptr;
}

}  // namespace kelt
