// The parts of one source's run as its phases reach them: the options, read
// only; the settings as the options made them; the console; the record that
// the phases share; and the run's files. Each part is a state of its own,
// made by the one who runs the source; the run only names them.
#pragma once

#include "base/context.h"
#include "base/messages.h"
#include "base/options.h"
#include "base/settings.h"
#include "files/run_files.h"

namespace kelt {

struct Run {
  const Options& opt;
  const Settings& settings;
  Console& con;
  RunCtx& ctx;
  RunFiles& files;
};

// Copies the settings into the run's record and allocates the buffers of
// the record, the workfile and the console. Returns 0, or the number of the
// allocation step that failed, after its line.
int ctx_init(Run& run);

}  // namespace kelt
