#include "files/run.h"

namespace kelt {

Options& legacy_options() {
  static Options options;
  return options;
}

Run& legacy_run() {
  static Run run{legacy_options(), settings, legacy_console(), run_ctx, legacy_run_files()};
  return run;
}

}  // namespace kelt
