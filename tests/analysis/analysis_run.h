// Runs the source analysis alone in the test process, on parts of a run of
// its own, so that nothing of one run reaches another.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "files/run.h"
#include "files/run_parts.h"

namespace kelt::test {

// The parts of one source's run made for a test: options, a copy of the
// settings, a console, the shared record with its line buffer, the files
// with their text buffer, and an analysis on them. The source and the
// workfile, when opened, close with it; records that still wait are dropped.
struct TestRun : RunParts {
  TestRun();
  ~TestRun();

  std::array<char, kLineBufSize> line{};
  std::array<char, kWbufSize> text{};
  std::unique_ptr<Analysis> analysis = std::make_unique<Analysis>(run);
};

struct AnalysisResult {
  std::string out;                   // console lines
  int status = -1;                   // run_status, or the exit code of a failure
  std::vector<std::string> records;  // the workfile
  std::string bytes;                 // the workfile as written
};

// Writes prog.c in a sandbox and runs src_analyse on the analysis of t with
// prog.wrk as the workfile.
AnalysisResult analyse_in(TestRun& t, const std::string& source);
// The same on a fresh run, whose analysis setup is applied to first.
AnalysisResult analyse_source(const std::string& source,
                              const std::function<void(Analysis&)>& setup = [](Analysis&) {});

}  // namespace kelt::test
