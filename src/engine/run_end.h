// The end of one source's run, normally or cut short by a failure: what its
// parts still hold is closed, removed or released here, in this one place.
#pragma once

#include "files/run.h"

namespace kelt {

// Made right after the run's files, before its analysis and generation, so
// that it ends after them (the generation's waiting lines still go to the
// output): it closes the source and the run's files, an unfinished output
// removed, and frees the run's line buffer.
class RunEnd {
 public:
  explicit RunEnd(Run& run) : run_(run) {}
  ~RunEnd();
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

 private:
  Run& run_;
};

}  // namespace kelt
