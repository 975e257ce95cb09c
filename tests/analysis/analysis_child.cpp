/*
 * Analyses a source in a sandboxed child process and rebuilds the result in the parent from what
 * the child leaves: its output, its exit code and prog.wrk.
 */
#include "workfile/workfile.h"
#include "analysis/analysis_child.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "analysis/analyse.h"
#include "analysis/analysis_state.h"
#include "base/failure.h"
#include "base/context.h"

namespace kelt::test {

AnalysisResult analyse_source(const std::string& source, const std::function<void()>& setup) {
  Sandbox box;
  box.write("prog.c", source);
  RunResult r = box.run_child([&] {
    if (ctx_init() != 0) std::_Exit(101);
    run_ctx.src_file = std::fopen("prog.c", "r");
    legacy_workfile().handle = ::open("prog.wrk", O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (run_ctx.src_file == nullptr || legacy_workfile().handle < 0) std::_Exit(102);
    // Runs after ctx_init, so that its changes are made to an initialised context.
    setup();
    auto state = std::make_unique<Analysis>();
    try {
      src_analyse(*state);
    } catch (const RunFailure& failure) {
      // _Exit flushes no stream, so console lines still buffered would be lost without this.
      std::fflush(stdout);
      std::_Exit(failure.exit_code);
    }
    std::fclose(run_ctx.src_file);
    // The exit code is how run_status reaches the parent, which shares no memory with the child.
    std::exit(run_ctx.run_status);
  });
  AnalysisResult result;
  // the analysis writes nothing to standard error: anything there is a sanitizer report
  EXPECT_EQ(r.err, "");
  result.out = r.out;
  result.status = r.exit_code;
  result.bytes = box.read("prog.wrk");
  result.records = decode_workfile(result.bytes);
  return result;
}

}  // namespace kelt::test
