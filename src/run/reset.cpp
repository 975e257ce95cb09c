#include "run/reset.h"

#include "analysis/analysis_state.h"
#include "base/messages.h"
#include "base/names.h"
#include "base/settings.h"
#include "engine/run_end.h"
#include "files/run.h"
#include "generate/functions.h"
#include "site/site_run.h"

namespace kelt {
namespace {

// The settings are constant-initialised, so this copy, made during dynamic
// initialisation, holds its start state.
const Settings kStartSettings = settings;

}  // namespace

void run_reset() {
  end_run(legacy_run(), legacy_analysis());
  settings = kStartSettings;
  set_output_dir("");
  set_whole_stem("");
  fn_reset();
  site_reset();
  console_reset(legacy_console());
}

}  // namespace kelt
