// The state of a generation: a drawing laid out but not written, as the
// site's pictures draw each function, and a picture left unfinished.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"
#include "generate/gen_harness.h"
#include "run/context.h"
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

}  // namespace
}  // namespace kelt::test
