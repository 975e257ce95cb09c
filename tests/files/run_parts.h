// The parts of one source's run made for a test, as a drawing makes them:
// the options given, the settings they give, a console, the shared record,
// the run's files and the run that names them.
#pragma once

#include <memory>

#include "files/run.h"

namespace kelt::test {

struct RunParts {
  explicit RunParts(const Options& given = {}) : opt(given) {}
  RunParts(const RunParts&) = delete;
  RunParts& operator=(const RunParts&) = delete;

  Options opt;
  Settings settings = settings_for(opt);
  Console con;
  RunCtx ctx;
  std::unique_ptr<RunFiles> files = std::make_unique<RunFiles>(con, settings);  // large
  Run run{opt, settings, con, ctx, *files};
};

}  // namespace kelt::test
