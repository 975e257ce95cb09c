// The state of a generation: a drawing laid out but not written, as the
// site's pictures draw each function, and a picture left unfinished.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/failure.h"
#include "e2e/harness.h"
#include "generate/gen_harness.h"
#include "generate/generate.h"
#include "generate/generation_state.h"
#include "base/context.h"
#include "run/reset.h"
#include "base/settings.h"
#include "workfile/workfile.h"

namespace kelt::test {
namespace {

// 'x = "é";' then 'if (a) y = "字"; else z;': characters of more bytes, one
// of them two columns wide, in boxes side by side.
std::string wide_if_else() {
  WorkfileBuilder w;
  w.root(0, 2, 0).text("x = \"\xC3\xA9\";");
  w.structure(kKwIf, 0, 2, 0);
  w.text("(a)");
  w.structure(kThenForm, 0, 1, 0);
  w.text("y = \"\xE5\xAD\x97\";");
  w.structure(kKwElse, 0, 1, 0);
  w.text("z;").element(kElemEnd, kKwIf, kFiEndSemi).end();
  return w.bytes();
}

// The text drawing's lines are what the picture's geometry is taken from:
// laid out without being written, they give the same picture, and the
// output stays empty.
TEST(GenerationState, DrawingNotWrittenGivesTheSamePicture) {
  GenOptions written;
  written.out_flags = kPicture;
  GenOptions laid_out = written;
  laid_out.text_written = false;
  Sandbox first;
  RunResult a = run_generation(first, wide_if_else(), written);
  Sandbox second;
  RunResult b = run_generation(second, wide_if_else(), laid_out);
  EXPECT_EQ(a.out, summary(0, 1, 0) + "\n");
  EXPECT_EQ(b.out, a.out);
  EXPECT_NE(first.read("prog.nas"), "");
  EXPECT_EQ(second.read("prog.nas"), "");
  ASSERT_NE(first.read("prog.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(second.read("prog.svg"), first.read("prog.svg"));
}

// A run that fails half-way through the drawing ends with its state, and
// the picture's writer takes the unfinished picture with it.
TEST(GenerationState, FailedRunLeavesNoUnfinishedPicture) {
  WorkfileBuilder w;
  w.root(0, 1, 0).text("x;").record(9, "??").text("y;").end();
  GenOptions options;
  options.out_flags = kPicture;
  Sandbox sandbox;
  RunResult r = run_generation(sandbox, w.bytes(), options);
  EXPECT_EQ(r.out, "qxcrenas : Fehler Nummer 55\n");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(tree(sandbox), (std::vector<std::string>{"prog.nas", "prog.wrk"}));
}

// The run's reset ends the state of a run that failed: its unfinished
// picture goes, as the run's own files do.
TEST(GenerationState, ResetRemovesTheUnfinishedPicture) {
  WorkfileBuilder w;
  w.root(0, 1, 0).text("x;").record(9, "??").text("y;").end();
  Sandbox sandbox;
  sandbox.write("prog.wrk", w.bytes());
  sandbox.write("prog.nas", "");
  RunResult r = sandbox.run_child([] {
    settings.ctl_table[kCtlStart] = "";
    settings.ctl_table[kCtlEnd] = "";
    run_ctx.out_flags = kPicture;
    run_ctx.src_name = "prog.c";
    run_ctx.nas_name = "prog.nas";
    if (ctx_init() != 0) std::_Exit(124);
    legacy_workfile().handle = ::open("prog.wrk", O_RDWR);
    run_ctx.nas_handle = ::open("prog.nas", O_WRONLY);
    try {
      gen_run(legacy_generation());
    } catch (const RunFailure&) {
      std::printf("unfinished=%d ", ::access("prog.svg.kelt-new", F_OK) == 0);
      run_reset();
      std::printf("after_reset=%d\n", ::access("prog.svg.kelt-new", F_OK) == 0);
    }
  });
  EXPECT_EQ(r.out, "qxcrenas : Fehler Nummer 55\nunfinished=1 after_reset=0\n");
  EXPECT_EQ(tree(sandbox), (std::vector<std::string>{"prog.nas", "prog.wrk"}));
}

}  // namespace
}  // namespace kelt::test
