// Runs the source analysis alone in a child process of a sandbox, so that
// the globals it changes never touch the test process.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {

struct AnalysisResult {
  std::string out;                   // console lines
  int status = -1;                   // run_status, or the exit code of a process end
  std::vector<std::string> records;  // the workfile
  std::string bytes;                 // the workfile as written
};

// Writes prog.c, applies setup to the context, and runs ctx_init and
// src_analyse on it with prog.wrk as the workfile.
AnalysisResult analyse_source(const std::string& source,
                              const std::function<void()>& setup = [] {});

}  // namespace kelt::test
