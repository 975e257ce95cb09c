// Failures during the generation: output writes and seeks, records the
// generation does not know, and case chains that lead nowhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/harness.h"
#include "generate/gen_harness.h"
#include "base/context.h"
#include "workfile/workfile.h"

namespace kelt::test {
namespace {

// 'while (a) { x = 1; }' and its drawing at -p40
std::string while_block() {
  WorkfileBuilder w;
  w.root(1, 1, 0).structure(kLoopBeg, 1, 1, 0);
  w.text("(a)").element(kElemBody, kLoopBeg, kLoopBody);
  w.structure(kBlockBeg, 0, 1, 0);
  w.text("x = 1;").element(kElemEnd, kBlockBeg, kBlockEnd);
  w.element(kElemEnd, kLoopBeg, kLoopEndBrace).end();
  return w.bytes();
}

const std::vector<std::string> kWhileRows = {
    "  +---------------------------------+",
    "  | while  (a)                      |",
    "  |  +------------------------------+",
    "  |  | x = 1;                       |",
    "  +--+------------------------------+",
};

struct OutputFailure {
  const char* name;
  bool controls;
  long long file_limit;  // bytes the output may reach
  const char* console;
  long long bytes_left;  // of the complete drawing
};

const OutputFailure kOutputFailures[] = {
    // the third line's write stops at byte 100 and its rest fails
    {"LineWriteFails", false, 100, "'write-1' error 27\n", 100},
    {"StartControlWriteFails", true, 0, "'write-2' error 27\n", 0},
    {"EndControlWriteFails", true, 201, "'write-2' error 27\n", 201},
};

class OutputFailures : public testing::TestWithParam<OutputFailure> {};

TEST_P(OutputFailures, EndTheProcessWithTheLinesWritten) {
  const OutputFailure& c = GetParam();
  GenOptions options;
  options.controls = c.controls;
  options.before = [&](kelt::Run&) { limit_file_size(c.file_limit); };
  Sandbox sandbox;
  RunResult r = run_generation(sandbox, while_block(), options);
  EXPECT_EQ(r.out, c.console);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(sandbox.read("prog.nas"),
            drawing(kWhileRows, c.controls).substr(0, static_cast<size_t>(c.bytes_left)));
}

INSTANTIATE_TEST_SUITE_P(Generation, OutputFailures, testing::ValuesIn(kOutputFailures),
                         [](const testing::TestParamInfo<OutputFailure>& info) {
                           return std::string(info.param.name);
                         });

// An output that cannot seek (a pipe): the first positioned write fails,
// the control string's as well as a line's.
TEST(Generation, OutputThatCannotSeekIsFatal) {
  for (bool controls : {false, true}) {
    GenOptions options;
    options.controls = controls;
    options.before = [](kelt::Run& run) {
      int ends[2];
      if (::pipe(ends) == 0) run.ctx.nas_handle = ends[1];
    };
    Sandbox sandbox;
    RunResult r = run_generation(sandbox, while_block(), options);
    EXPECT_EQ(r.out, "'lseek' error 29\n") << controls;
    EXPECT_EQ(r.exit_code, 255) << controls;
  }
}

// A record of an unknown type, a structure of an unknown node and an element
// of an unknown kind each end the run with their line: what was drawn before
// them stays in the output.
TEST(Generation, UnknownRecordNodeOrElementKindEndsTheRun) {
  struct Case {
    std::string workfile;
    const char* console;
  };
  WorkfileBuilder node;
  node.root(0, 1, 0).text("x;");
  node.structure(kBlank, 0, 1, 0);
  node.text("y;").end();
  WorkfileBuilder kind;
  kind.root(0, 1, 0).text("x;").element(5, kBlockBeg, kBlockEnd).text("y;").end();
  WorkfileBuilder type;
  type.root(0, 1, 0).text("x;").record(9, "??").text("y;").end();
  for (const Case& c : {Case{node.bytes(), "qxcrenas : Fehler Nummer 101\n"},
                        Case{kind.bytes(), "qxcrenas : Fehler Nummer 201\n"},
                        Case{type.bytes(), "qxcrenas : Fehler Nummer 55\n"}}) {
    Sandbox sandbox;
    RunResult r = run_generation(sandbox, c.workfile, GenOptions{});
    EXPECT_EQ(r.out, c.console);
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(sandbox.read("prog.nas"), drawing({
                                            "  +---------------------------------+",
                                            "  | x;                              |",
                                        }, false));
  }
}

// A close element with only the outermost box open changes nothing.
TEST(Generation, StrayCloseElementChangesNothing) {
  WorkfileBuilder w;
  w.root(0, 1, 0).text("x;").element(kElemEnd, kBlockBeg, kBlockEnd).text("y;").end();
  Sandbox sandbox;
  RunResult r = run_generation(sandbox, w.bytes(), GenOptions{});
  EXPECT_EQ(r.out, summary(0, 1, 0) + "\n");
  EXPECT_EQ(sandbox.read("prog.nas"), drawing({
                                          "  +---------------------------------+",
                                          "  | x;                              |",
                                          "  | y;                              |",
                                          "  +---------------------------------+",
                                      }, false));
}

// A switch of one case whose record links to target.
std::string switch_linked(int64_t target_of_case(int64_t sw, int64_t c1)) {
  WorkfileBuilder w;
  w.root(0, 2, 0);
  int64_t sw = w.structure(kKwSwitch, 0, 2, 0);
  w.text("(e)");
  int64_t c1 = w.structure(kKwCase, 0, 1, 0);
  w.text("x;").element(kElemEnd, kKwSwitch, kSwitchEndBrace).end();
  w.link(sw, c1).link(c1, target_of_case(sw, c1));
  return w.bytes();
}

// A case record linked to itself or backwards: the header ends with that
// case instead of going round for ever.
TEST(Generation, DamagedCaseChainEnds) {
  enum Target { kItself, kBackwards };
  for (Target target : {kItself, kBackwards}) {
    std::string bytes = target == kItself ? switch_linked([](int64_t, int64_t c1) { return c1; })
                                          : switch_linked([](int64_t sw, int64_t) { return sw; });
    Sandbox sandbox;
    RunResult r = run_generation(sandbox, bytes, GenOptions{});
    EXPECT_EQ(r.out, summary(0, 1, 0) + "\n") << target;
    EXPECT_EQ(sandbox.read("prog.nas"), drawing({
                                            "  +---------------------------------+",
                                            "  | switch  (e)                     |",
                                            "  +-1--------------+                |",
                                            "  | x;             |                |",
                                            "  +----------------+----------------+",
                                        }, false))
        << target;
  }
}

// A case record linked past the end of the file cannot be read back: the
// switch would be drawn without its cases, so the run ends with 2 after the
// read error line (EIO for the short read), and the output holds the lines
// drawn before the case header.
TEST(Generation, CaseRecordThatCannotBeReadEndsTheRun) {
  Sandbox sandbox;
  RunResult r = run_generation(sandbox, switch_linked([](int64_t, int64_t) -> int64_t { return 100000; }),
                               GenOptions{});
  EXPECT_EQ(r.out, "'read' error 05\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(sandbox.read("prog.nas"), drawing({
                                          "  +---------------------------------+",
                                          "  | switch  (e)                     |",
                                      }, false));
}

}  // namespace
}  // namespace kelt::test
