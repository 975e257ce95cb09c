// The run invariants that the corpus test and the fuzzer apply: each exit
// code of a run stands for one outcome, which the console and the files must
// agree with, and no other exit code is accepted.
#include "corpus/invariants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

const std::string kGeneratedSrc = "Structogramm file 'src.nas' generated\n";
const std::string kLeftOpen = "1 : '{ (Begin)' structure not completed\n";
const std::string kNoStructure = "No structure statement encountered\n";
const std::string kNoWorkfile = "'creat' error 21\nWorkfile cannot be created\n";

// A drawing of 20 columns, without controls, as the generation writes it.
const std::string kDrawing = drawing(
    {
        "  +-------------+",
        "  | x;          |",
        "  +-------------+",
    },
    false);

struct InvariantCase {
  const char* name;
  int exit_code;
  bool quiet;
  std::string console;
  bool output_exists;
  std::vector<std::string> bad;  // what check_run reports
  bool list = false;             // -l
  std::vector<std::string> functions = {};  // -f
};

const InvariantCase kCases[] = {
    {"Drawn", 0, true, kGeneratedSrc, true, {}},
    {"LeftOpen", 4, true, kLeftOpen, false, {}},
    {"LeftOpenWithClosingLine", 4, false, kStart + kLeftOpen + kAbnormal, false, {}},
    {"NoStructure", 3, true, kNoStructure, true, {}},
    {"NoFile", 2, false, kStart + kNoWorkfile + kAbnormal, false, {}},
    {"NoFileQuiet", 2, true, "'fopen' error 02\nSource file could not be opened\n", false, {}},
    // the console and the files disagree with the exit code
    {"LeftOpenEndingWithZero", 0, true, kLeftOpen, false,
     {"no result line", "unexpected console line: 1 : '{ (Begin)' structure not completed",
      "no output file"}},
    {"LeftOpenWithAnOutput", 4, true, kLeftOpen, true, {"output file left"}},
    {"DrawnEndingWithFour", 4, true, kGeneratedSrc, true,
     {"exit code 4 without a structure not completed",
      "unexpected console line: Structogramm file 'src.nas' generated", "output file left"}},
    {"NoFileWithoutItsSystemErrorLine", 2, true, "Workfile cannot be created\n", false,
     {"exit code 2 without the line of a file that cannot be opened or created",
      "unexpected console line: Workfile cannot be created"}},
    {"NoFileWithTheNormalEnd", 2, false, kStart + kNoWorkfile + kNormalEnd, false,
     {"no closing line: Structogramm Generator Version 2.13 abnormal termination",
      "unexpected console line: Structogramm Generator Version 2.13 normal end"}},
    // -l lists the functions of a file left open too, those whose structure
    // did not close without a width; -f cannot draw those
    {"LeftOpenListed", 4, true, kLeftOpen + "f 1 - -\nSYSCALL_DEFINE3(openat) 3 8 1\n", false, {},
     true},
    {"LeftOpenWithoutFunctions", 4, true, kLeftOpen + "No function found\n", false, {}, true},
    {"ListedWithWrongPages", 0, true, "TEST_F(a,b) 1 8 2\n", false,
     {"list line with wrong pages: TEST_F(a,b) 1 8 2"}, true},
    {"ChosenButNotClosed", 3, true, "function 'f' not drawn: its structure is not complete\n",
     false, {}, false, {"f"}},
    // no run may end with any other code
    {"ExitCodeOne", 1, true, kGeneratedSrc, true, {"exit code 1"}},
    {"ExitCode254", 254, true, kGeneratedSrc, true, {"exit code 254"}},
    {"ExitCode255", 255, true, kGeneratedSrc, true, {"exit code 255"}},
};

class Invariants : public testing::TestWithParam<InvariantCase> {};

TEST_P(Invariants, FollowTheExitCode) {
  const InvariantCase& c = GetParam();
  RunFacts f;
  f.page_width = 20;
  f.controls = false;
  f.quiet = c.quiet;
  f.console = c.console;
  f.exit_code = c.exit_code;
  f.output_exists = c.output_exists;
  f.list = c.list;
  f.functions = c.functions;
  if (c.output_exists && c.exit_code != 3) f.output = kDrawing;
  EXPECT_EQ(check_run(f), c.bad);
}

INSTANTIATE_TEST_SUITE_P(Runs, Invariants, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<InvariantCase>& info) {
                           return std::string(info.param.name);
                         });

// The facts of a run of kelt -v -x -m -w on source.
RunFacts facts_of_modern_run(const std::string& source) {
  Sandbox box;
  box.write("src.c", source);
  RunResult r = box.run({"-v", "-x", "-m", "-w", "src.c"});
  RunFacts f;
  f.controls = false;
  f.quiet = true;
  f.keep_workfile = true;
  f.console = r.out;
  f.exit_code = r.exit_code;
  f.output_exists = true;
  f.output = box.read("src.nas");
  f.other_files = {"src.wrk"};
  f.workfile = box.read("src.wrk");
  return f;
}

// A control macro's record in the kept work file comes with its name, its
// arguments and the element of its body; the run of kelt gives them, a name
// record that holds no name breaks the invariant.
TEST(Invariants, ControlMacroRecordsComeWithTheirHead) {
  RunFacts f = facts_of_modern_run("{ m(a) x; }\n");
  EXPECT_EQ(check_run(f), std::vector<std::string>{});
  // root (15 bytes), block (15), the loop (15), then its name: header and 'm'
  ASSERT_EQ(f.workfile.substr(45, 4), std::string("\x04\x00\x01m", 4));
  f.workfile[48] = '1';
  EXPECT_EQ(check_run(f), std::vector<std::string>{"control macro record 2 without its head"});
}

// The foot of a do loop that a macro ends comes with the name, the arguments
// and the loop's end.
TEST(Invariants, DoLoopFootMadeByAMacroComesWithItsNameAndEnd) {
  RunFacts f = facts_of_modern_run("{ do { x; } m(a); }\n");
  EXPECT_EQ(check_run(f), std::vector<std::string>{});
  // root, block, do loop (15 bytes each), its body element (8), the block
  // (15), 'x; ' (6), the block's end (8), the foot (8), then the name
  ASSERT_EQ(f.workfile.substr(90, 4), std::string("\x04\x00\x01m", 4));
  f.workfile[93] = '1';
  EXPECT_EQ(check_run(f),
            std::vector<std::string>{"do loop foot record 7 without its name and end"});
}

}  // namespace
}  // namespace kelt::test
