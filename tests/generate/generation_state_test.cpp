// The state of a generation: a drawing laid out but not written, as the
// site's pictures draw each function, and a picture left unfinished.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"
#include "e2e/harness.h"
#include "generate/gen_harness.h"
#include "generate/generate.h"
#include "generate/generation_state.h"
#include "base/context.h"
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

// A generation that a failure cut short ends with its state: its unfinished
// picture goes, as the run's own files do.
TEST(GenerationState, AnEndedGenerationRemovesItsUnfinishedPicture) {
  WorkfileBuilder w;
  w.root(0, 1, 0).text("x;").record(9, "??").text("y;").end();
  Sandbox sandbox;
  sandbox.write("prog.wrk", w.bytes());
  sandbox.write("prog.nas", "");
  RunResult r = sandbox.run_child([] {
    LocalRun t(162);
    t.opt.page_picture = true;  // the picture of gen_run itself
    t.run.ctx.out_flags = kPicture;
    t.run.ctx.src_name = "prog.c";
    t.run.ctx.nas_name = "prog.nas";
    t.run.files.workfile.handle = ::open("prog.wrk", O_RDWR);
    t.run.ctx.nas_handle = ::open("prog.nas", O_WRONLY);
    {
      Generation g(t.run);
      try {
        gen_run(g);
      } catch (const RunFailure&) {
        std::printf("unfinished=%d ", ::access("prog.svg.kelt-new", F_OK) == 0);
      }
    }
    std::printf("ended=%d\n", ::access("prog.svg.kelt-new", F_OK) == 0);
  });
  EXPECT_EQ(r.out, "qxcrenas : Fehler Nummer 55\nunfinished=1 ended=0\n");
  EXPECT_EQ(tree(sandbox), (std::vector<std::string>{"prog.nas", "prog.wrk"}));
}

// 'switch (a) { case 1: x; default: y; }': a case header, read through the
// links of the case records.
std::string switch_cases() {
  WorkfileBuilder w;
  w.root(0, 4, 0);
  int64_t sw = w.structure(kKwSwitch, 0, 4, 0);
  w.text("(a)");
  int64_t one = w.structure(kKwCase, 0, 2, 0);
  w.text("1: x;");
  int64_t other = w.structure(kKwDefault, 0, 2, 0);
  w.text("y;").element(kElemEnd, kKwSwitch, kSwitchEndBrace).end();
  w.link(sw, one).link(one, other);
  return w.bytes();
}

// A source's drawing as a run sees it: the page width, the picture, and
// the workfile that the analysis would have written.
struct Drawn {
  std::string workfile;
  int page_width;
};

// Draws d in this process with a generation and run parts of its own, into
// prog.nas and prog.svg of the sandbox; returns what gen_run returned.
int draw_here(const Sandbox& sandbox, const Drawn& d) {
  sandbox.write("prog.wrk", d.workfile);
  LocalRun t(d.page_width);
  t.opt.page_picture = true;  // the picture of gen_run itself
  t.run.ctx.out_flags = kPicture;
  t.run.ctx.src_name = sandbox.path("prog.c");
  t.run.ctx.nas_name = sandbox.path("prog.nas");
  t.files->workfile.handle = ::open(sandbox.path("prog.wrk").c_str(), O_RDWR);
  t.run.ctx.nas_handle = ::open(t.run.ctx.nas_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  auto g = std::make_unique<Generation>(t.run);
  int result = gen_run(*g);
  g.reset();  // the lines that still wait go out
  ::close(t.run.ctx.nas_handle);
  ::close(t.files->workfile.handle);
  t.files->workfile.handle = -1;
  return result;
}

// Two sources drawn one after the other in one process, in either order,
// give each the bytes that it gives drawn alone in a process of its own:
// nothing of one run's state reaches the next.
TEST(GenerationState, TwoDrawingsInOneProcessGiveWhatEachGivesAlone) {
  const Drawn drawn[] = {{wide_if_else(), 40}, {switch_cases(), 60}};
  std::vector<std::unique_ptr<Sandbox>> alone;
  for (const Drawn& d : drawn) {
    GenOptions options;
    options.page_width = d.page_width;
    options.out_flags = kPicture;
    alone.push_back(std::make_unique<Sandbox>());
    RunResult r = run_generation(*alone.back(), d.workfile, options);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    ASSERT_NE(alone.back()->read("prog.svg").find("<svg"), std::string::npos);
  }
  for (int first : {0, 1}) {
    for (int k : {first, 1 - first}) {
      SCOPED_TRACE("first " + std::to_string(first) + ", drawing " + std::to_string(k));
      Sandbox here;
      ASSERT_EQ(draw_here(here, drawn[k]), 0);
      EXPECT_EQ(here.read("prog.nas"), alone[k]->read("prog.nas"));
      EXPECT_EQ(here.read("prog.svg"), alone[k]->read("prog.svg"));
      EXPECT_EQ(here.files(), alone[k]->files());
    }
  }
}

}  // namespace
}  // namespace kelt::test
