// Faults that fuzzing and the corpus runs found, each as a whole run from a
// small source: the console, the exit code and the drawing, derived by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

struct FindingCase {
  const char* name;
  std::string source;
  std::vector<std::string> options;  // besides prog.c -v
  std::string console;
  int exit_code;
  std::vector<std::string> rows;  // the drawing, without controls (-x)
};

const FindingCase kFindings[] = {
    // The else part of an if without else is 2 columns wide (-e2, absolute),
    // less than its label "-F" and the joint behind it: the header stops at
    // the drawing's right border, which keeps its bar, and the blank, CR and
    // LF behind it stay.
    {"NarrowElsePartKeepsTheLineEnd", "if (a) x; y;\n", {"-x", "-e2", "-p20"}, kGenerated, 0,
     {
         "  +-------------+",
         "  | if  (a)     |",
         "  +-T---------+-|",
         "  | x;        | |",
         "  +-----------+-+",
         "  | y;          |",
         "  +-------------+",
     }},
    // A do loop whose while is not followed by ';' (a macro body in the
    // kernel source): the next 'while' is a second while of the same do
    // loop. Its frame is closed already, so it changes nothing: its "(0) "
    // stays in the continuation area of the first while's label (left + 6),
    // and the loop box is not widened over the drawing's left border. The
    // block after it is empty; 'x' is drawn under the rule that the block's
    // end makes due, and the ';' ends the do loop.
    {"SecondWhileOfADoLoopKeepsTheBorder", "do {\n} while (0)\nwhile (0) {\n}\nx;\n",
     {"-x", "-p40"}, kGenerated, 0,
     {
         "  +---------------------------------+",
         "  | do (Loop)                       |",
         "  |  +------------------------------+",
         "  |  +------------------------------+",
         "  | while  (0)                      |",
         "  |     (0)                         |",
         "  +---------------------------------+",
         "  | x                               |",
         "  +---------------------------------+",
     }},
    // The fuzzer's form of the same fault: a do loop without braces and two
    // whiles, the second one's condition and statement drawn as text of the
    // do loop; the ';' ends the do loop.
    {"DoLoopWithoutBracesAndTwoWhiles", "do x; while (a) while (b) y;\n", {"-x", "-p40"},
     kGenerated, 0,
     {
         "  +---------------------------------+",
         "  | do (Loop)                       |",
         "  |  +------------------------------+",
         "  |  | x;                           |",
         "  |  +------------------------------+",
         "  | while  (a)                      |",
         "  |     (b) y                       |",
         "  +---------------------------------+",
     }},
};

class Findings : public testing::TestWithParam<FindingCase> {};

TEST_P(Findings, RunAsDerived) {
  const FindingCase& c = GetParam();
  Sandbox box;
  box.write("prog.c", c.source);
  std::vector<std::string> args = {"prog.c", "-v"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  RunResult r = box.run(args);
  EXPECT_EQ(r.out, c.console);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(box.read("prog.nas"), drawing(c.rows, false));
  EXPECT_EQ(box.read("prog.c"), c.source);
}

INSTANTIATE_TEST_SUITE_P(Fuzzing, Findings, testing::ValuesIn(kFindings),
                         [](const testing::TestParamInfo<FindingCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kelt::test
