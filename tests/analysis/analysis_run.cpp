/*
 * Analyses a source within the test process, on the context and buffers that a TestRun owns. The
 * sandbox's files carry the source in and the workfile out, while console lines are captured from
 * stdout.
 */
#include "analysis/analysis_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "analysis/analyse.h"
#include "base/failure.h"
#include "e2e/harness.h"
#include "workfile/workfile.h"

namespace kelt::test {

TestRun::TestRun() {
  ctx.line_buf = line.data();
  char* base = text.data();
  // Text and put both start behind the room for the header, so the buffer begins empty.
  files->workfile.wbuf = {base, base + kHeaderSize, base + kHeaderSize, base + kWbufSize};
}

TestRun::~TestRun() {
  if (ctx.src_file != nullptr) std::fclose(ctx.src_file);
  // Copied first, as wrk_forget clears the handle.
  int handle = files->workfile.handle;
  wrk_forget(files->workfile);
  if (handle >= 0) ::close(handle);
}

AnalysisResult analyse_in(TestRun& t, const std::string& source) {
  Sandbox box;
  box.write("prog.c", source);
  t.ctx.src_file = std::fopen(box.path("prog.c").c_str(), "r");
  Workfile& w = t.files->workfile;
  w.handle = ::open(box.path("prog.wrk").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  AnalysisResult result;
  if (t.ctx.src_file == nullptr || w.handle < 0) {
    ADD_FAILURE() << "the source or the workfile cannot be opened";
    return result;
  }
  // Capturing starts after the early return, which would otherwise leave stdout redirected.
  testing::internal::CaptureStdout();
  try {
    src_analyse(*t.analysis);
    // Records still waiting in memory must reach the file before it is read back below; a
    // RunFailure skips this step.
    wrk_drain(w);
    result.status = t.ctx.run_status;
  } catch (const RunFailure& failure) {
    result.status = failure.exit_code;
  }
  std::fflush(stdout);
  result.out = testing::internal::GetCapturedStdout();
  result.bytes = box.read("prog.wrk");
  result.records = decode_workfile(result.bytes);
  return result;
}

AnalysisResult analyse_source(const std::string& source,
                              const std::function<void(Analysis&)>& setup) {
  TestRun t;
  setup(*t.analysis);
  return analyse_in(t, source);
}

}  // namespace kelt::test
