// Whole drawings from hand-built workfiles: the records a source gives, and
// the drawing as its rows (each without its last blank, CR and LF).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "generate/gen_harness.h"
#include "workfile/workfile.h"

namespace kelt::test {
namespace {

// Checks complete drawings against rows written out by hand. Each case pairs a function that
// builds a workfile with page options and the rows expected from it. The parameterized test builds
// the bytes, runs the generation in a sandbox of its own, and compares the summary, the exit code
// and the content of prog.nas. The last test does the same for one loop on a wide page, where the
// rows are padded by a helper instead of being typed. The workfile builders keep no state between
// calls, so cases can share them and differ only in their options.
struct DrawingCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // characters GoogleTest accepts there.
  const char* name;
  std::function<std::string()> workfile;
  GenOptions options;
  // Enters both the expected summary and the row length: a row must have pages * page_width - 3
  // characters.
  long long pages;
  std::vector<std::string> rows;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failing case would be shown as a dump of the struct's bytes.
void PrintTo(const DrawingCase& c, std::ostream* os) { *os << c.name; }

// The worked example of the canvas: text, an if with else, text.
std::string if_else_example() {
  // The three numbers of root and structure have to agree along the nesting. In these builders the
  // first counts the loops nested from that node down, itself included, the second the columns of
  // text side by side and the third the empty ones. Here then and else weigh 1 each, so the if and
  // the root carry 2, and the 34 columns between the outer borders split into 17 and 17.
  WorkfileBuilder w;
  w.root(0, 2, 0).text("x = 1;");
  w.structure(kKwIf, 0, 2, 0);
  w.text("(x > 0)");
  w.structure(kThenForm, 0, 1, 0);
  w.text("a = 1;\nb = 2;\nc = 3;");
  w.structure(kKwElse, 0, 1, 0);
  w.text("a = 2;").element(kElemEnd, kKwIf, kFiEndSemi).text("y = 0;").end();
  return w.bytes();
}

// 'while (a) { x = 1; }'
std::string while_block() {
  // The kElemBody record parts the condition from the body, and what follows it is drawn to the
  // right of the bar. The block adds no second rule of its own: the rule above x = 1; serves both
  // the loop's body and the block.
  WorkfileBuilder w;
  w.root(1, 1, 0).structure(kLoopBeg, 1, 1, 0);
  w.text("(a)").element(kElemBody, kLoopBeg, kLoopBody);
  w.structure(kBlockBeg, 0, 1, 0);
  w.text("x = 1;").element(kElemEnd, kBlockBeg, kBlockEnd);
  w.element(kElemEnd, kLoopBeg, kLoopEndBrace).end();
  return w.bytes();
}

// 'if (a) x;' followed by 'y;': the missing else counts as an empty block
std::string if_without_else() {
  // No else record is written. The missing branch shows only in the third number of the root and
  // the if, and in the end code kFiEndSemi2. The F column is still drawn: 12 of the 34 columns by
  // default, but just 4 in absolute mode, which leaves 30 for the then column.
  WorkfileBuilder w;
  w.root(0, 1, 1).structure(kKwIf, 0, 1, 1);
  w.text("(a)").structure(kThenForm, 0, 1, 0);
  w.text("x;").element(kElemEnd, kKwIf, kFiEndSemi2).text("y;").end();
  return w.bytes();
}

// 'if (a) x; elsif (b) y; else z;'
std::string elsif_chain() {
  // The elsif column holds a complete if of its own, so two ifs are open at the end and two end
  // records are needed. Widths round down and the last column takes the rest: 34 / 3 gives 11 for
  // the first column and 23 for the elsif, which splits again into 11 and 12.
  WorkfileBuilder w;
  w.root(0, 3, 0).structure(kKwIf, 0, 3, 0);
  w.text("(a)").structure(kThenForm, 0, 1, 0);
  w.text("x;").structure(kKwElsif, 0, 2, 0);
  w.structure(kKwIf, 0, 2, 0);
  w.text("(b)").structure(kThenForm, 0, 1, 0);
  w.text("y;").structure(kKwElse, 0, 1, 0);
  w.text("z;").element(kElemEnd, kKwIf, kFiEndSemi).element(kElemEnd, kKwIf, kFiEndSemi).end();
  return w.bytes();
}

// 'switch (e) { case 1: x; default: y; case 3: z; }'
std::string switch_default_middle() {
  WorkfileBuilder w;
  w.root(0, 3, 0);
  // structure returns a value that link takes later, not the builder, so it ends a chain of calls.
  int64_t sw = w.structure(kKwSwitch, 0, 3, 0);
  w.text("(e)");
  int64_t c1 = w.structure(kKwCase, 0, 1, 0);
  w.text("1: x;");
  int64_t c2 = w.structure(kKwDefault, 0, 1, 0);
  w.text("y;");
  int64_t c3 = w.structure(kKwCase, 0, 1, 0);
  w.text("3: z;").element(kElemEnd, kKwSwitch, kSwitchEndBrace).end();
  // The links run from the switch to its first case and from each case to the next. They come last
  // because a link needs both of its ends to have been written. The last case links to nothing.
  w.link(sw, c1).link(c1, c2).link(c2, c3);
  return w.bytes();
}

// 'while (a) for (;;) x;'
std::string nested_loops() {
  // The first number falls from 2 at the outer loop to 1 at the inner one, and each loop moves its
  // body 3 columns to the right. The inner loop has to be ended first. Both bars are still open at
  // the bottom, so the closing rule has a '+' for each of them.
  WorkfileBuilder w;
  w.root(2, 1, 0).structure(kLoopBeg, 2, 1, 0);
  w.text("(a)").element(kElemBody, kLoopBeg, kLoopBody);
  w.structure(kKwFor, 1, 1, 0);
  w.text("(;;)").element(kElemBody, kKwFor, kLoopBody);
  w.text("x;").element(kElemEnd, kKwFor, kLoopEndSemi).element(kElemEnd, kLoopBeg, kLoopEndSemi);
  w.end();
  return w.bytes();
}

// 'do { x; } while (a &&' and 'b);' on the next line
std::string do_loop() {
  // The body record follows the loop's start directly, since the condition comes only after the
  // body. The kElemDoWhile record closes the bar, so the condition is drawn at full width again
  // and the bottom rule has no '+' inside it. The second line of the condition is indented by 4
  // columns.
  WorkfileBuilder w;
  w.root(1, 1, 0).structure(kDoloopBeg, 1, 1, 0);
  w.element(kElemBody, kDoloopBeg, kDoloopBeg).structure(kBlockBeg, 0, 1, 0);
  w.text("x;").element(kElemEnd, kBlockBeg, kBlockEnd);
  w.element(kElemDoWhile, kDoloopBeg, kDoloopWhile).text("(a &&\nb)");
  w.element(kElemEnd, kDoloopBeg, kDoloopEndSemi).end();
  return w.bytes();
}

// a while whose condition is longer than the room beside the label
std::string long_condition() {
  // A page of 40 has 31 columns of text here. The label and its blanks take 7, so 24 characters of
  // the condition fit beside it, up to "del". The rest goes on in a row indented by 4, and only
  // then does the body begin.
  WorkfileBuilder w;
  w.root(1, 1, 0).structure(kLoopBeg, 1, 1, 0);
  w.text("(alpha_beta_gamma && delta_epsilon)").element(kElemBody, kLoopBeg, kLoopBody);
  w.text("x;").element(kElemEnd, kLoopBeg, kLoopEndSemi).end();
  return w.bytes();
}

// 'if (c) <four lines> else while (w) x;': the else column ends with a loop
// whose bar is still open when the longer then column makes the close fill it
std::string else_filled_below_loop() {
  // The loop's 3 columns are set aside before the split: 34 - 3 = 31, halved and rounded down to
  // 15 for then, while else gets the remaining 19. The then column has four rows and the else
  // column three, so one row has to be filled, and the bar must run on through it to meet the '+'
  // in the bottom rule.
  WorkfileBuilder w;
  w.root(1, 2, 0).structure(kKwIf, 1, 2, 0);
  w.text("(c)").structure(kThenForm, 0, 1, 0);
  w.text("a;\nb;\nc;\nd;").structure(kKwElse, 1, 1, 0);
  w.structure(kLoopBeg, 1, 1, 0);
  w.text("(w)").element(kElemBody, kLoopBeg, kLoopBody);
  w.text("x;").element(kElemEnd, kLoopBeg, kLoopEndSemi).element(kElemEnd, kKwIf, kFiEndSemi);
  w.end();
  return w.bytes();
}

// 'switch (e) { case: <five lines> case: f; case: while (w) x; }': closing
// the switch fills the second and third columns together down to the first
// one's end, so the loop's open bar reaches the bottom as well
std::string cases_filled_together() {
  // The same split for three columns: 31 / 3 gives 10, 10 and, with the loop's 3 and the
  // remainder, 14. The cases are labelled 1, 2 and 3 by their position, as their texts hold no
  // numbers. A default is labelled F instead, as the switch with a default in the middle shows.
  WorkfileBuilder w;
  w.root(1, 3, 0);
  int64_t sw = w.structure(kKwSwitch, 1, 3, 0);
  w.text("(e)");
  int64_t c1 = w.structure(kKwCase, 0, 1, 0);
  w.text("a;\nb;\nc;\nd;\ne;");
  int64_t c2 = w.structure(kKwCase, 0, 1, 0);
  w.text("f;");
  int64_t c3 = w.structure(kKwCase, 1, 1, 0);
  w.structure(kLoopBeg, 1, 1, 0);
  w.text("(w)").element(kElemBody, kLoopBeg, kLoopBody);
  w.text("x;").element(kElemEnd, kLoopBeg, kLoopEndSemi);
  w.element(kElemEnd, kKwSwitch, kSwitchEndBrace).end();
  w.link(sw, c1).link(c1, c2).link(c2, c3);
  return w.bytes();
}

// an if that weighs nothing in absolute mode: the shares are the empty parts
std::string if_without_weight() {
  // Every second number is 0, so a split by weight alone would divide by zero. The then column
  // gets the 4 columns of one empty part and the else column the other 30. Four columns leave room
  // for a single character, which puts "x;" on two rows.
  WorkfileBuilder w;
  w.root(0, 0, 2).structure(kKwIf, 0, 0, 2);
  w.text("(a)").structure(kThenForm, 0, 0, 1);
  w.text("x;").structure(kKwElse, 0, 0, 1);
  w.text("y;").element(kElemEnd, kKwIf, kFiEndSemi).end();
  return w.bytes();
}

// text at the outermost level, one block wide (or one empty block: 4 columns)
std::string text_only(const std::string& text, bool one_empty = false) {
  // With one_empty the weight moves from the second number to the third. The box is then 4 columns
  // wide, of which borders and blanks leave 1 for text.
  WorkfileBuilder w;
  w.root(0, one_empty ? 0 : 1, one_empty ? 1 : 0).text(text).end();
  return w.bytes();
}

// No text is written between the start and the end of the block, so its upper and lower rule fall
// together and the drawing is a single row.
std::string empty_block() {
  WorkfileBuilder w;
  w.root(0, 1, 0).structure(kBlockBeg, 0, 1, 0);
  w.element(kElemEnd, kBlockBeg, kBlockEnd).end();
  return w.bytes();
}

// Sets just these three options and leaves the rest of GenOptions at its defaults. The test hands
// controls to drawing() as well, so the run and the expected bytes cannot disagree about them.
GenOptions page(int width, bool controls = false, uint8_t out_flags = 0) {
  GenOptions o;
  o.page_width = width;
  o.controls = controls;
  o.out_flags = out_flags;
  return o;
}

// A bit of out_flags, given as the third argument of page(). It changes the width of empty
// columns: in IfWithoutElse the F column shrinks from 12 to 4.
constexpr uint8_t kAbsolute = 0x02;

// Rows hold no control bytes, so the example with controls repeats the rows of the one without. On
// a page of 21 the text width is 12: a word of 30 characters takes 12, then 11 and 7, because the
// leading blank of a continued row uses one place. That blank is left out at a text width of 1,
// where it would leave no room for the text. Twenty blanks still take two rows.
const DrawingCase kDrawings[] = {
    {"IfElseExampleOfTheCanvas", if_else_example, page(40), 1, {
        "  +---------------------------------+",
        "  | x = 1;                          |",
        "  +---------------------------------+",
        "  | if  (x > 0)                     |",
        "  +-T--------------+-F--------------+",
        "  | a = 1;         | a = 2;         |",
        "  | b = 2;         |                |",
        "  | c = 3;         |                |",
        "  +----------------+----------------+",
        "  | y = 0;                          |",
        "  +---------------------------------+",
    }},
    {"IfElseExampleWithControls", if_else_example, page(40, true), 1, {
        "  +---------------------------------+",
        "  | x = 1;                          |",
        "  +---------------------------------+",
        "  | if  (x > 0)                     |",
        "  +-T--------------+-F--------------+",
        "  | a = 1;         | a = 2;         |",
        "  | b = 2;         |                |",
        "  | c = 3;         |                |",
        "  +----------------+----------------+",
        "  | y = 0;                          |",
        "  +---------------------------------+",
    }},
    {"WhileWithBlockBody", while_block, page(40), 1, {
        "  +---------------------------------+",
        "  | while  (a)                      |",
        "  |  +------------------------------+",
        "  |  | x = 1;                       |",
        "  +--+------------------------------+",
    }},
    {"IfWithoutElse", if_without_else, page(40), 1, {
        "  +---------------------------------+",
        "  | if  (a)                         |",
        "  +-T-------------------+-F---------+",
        "  | x;                  |           |",
        "  +---------------------+-----------+",
        "  | y;                              |",
        "  +---------------------------------+",
    }},
    {"IfWithoutElseEmptyAbsolute", if_without_else, page(40, false, kAbsolute), 1, {
        "  +---------------------------------+",
        "  | if  (a)                         |",
        "  +-T---------------------------+-F-+",
        "  | x;                          |   |",
        "  +-----------------------------+---+",
        "  | y;                              |",
        "  +---------------------------------+",
    }},
    {"ElsifChain", elsif_chain, page(40), 1, {
        "  +---------------------------------+",
        "  | if  (a)                         |",
        "  +-T--------+-F--------------------+",
        "  | x;       | if  (b)              |",
        "  |          +-T--------+-F---------+",
        "  |          | y;       | z;        |",
        "  +----------+----------+-----------+",
    }},
    {"SwitchWithDefaultInTheMiddle", switch_default_middle, page(40), 1, {
        "  +---------------------------------+",
        "  | switch  (e)                     |",
        "  +-1--------+-F--------+-3---------+",
        "  | 1: x;    | y;       | 3: z;     |",
        "  +----------+----------+-----------+",
    }},
    {"NestedLoops", nested_loops, page(40), 1, {
        "  +---------------------------------+",
        "  | while  (a)                      |",
        "  |  +------------------------------+",
        "  |  | for  (;;)                    |",
        "  |  |  +---------------------------+",
        "  |  |  | x;                        |",
        "  +--+--+---------------------------+",
    }},
    {"DoLoopWithTwoLineCondition", do_loop, page(40), 1, {
        "  +---------------------------------+",
        "  | do (Loop)                       |",
        "  |  +------------------------------+",
        "  |  | x;                           |",
        "  |  +------------------------------+",
        "  | while  (a &&                    |",
        "  |     b)                          |",
        "  +---------------------------------+",
    }},
    {"ConditionLongerThanTheLabelLine", long_condition, page(40), 1, {
        "  +---------------------------------+",
        "  | while  (alpha_beta_gamma && del |",
        "  |     ta_epsilon)                 |",
        "  |  +------------------------------+",
        "  |  | x;                           |",
        "  +--+------------------------------+",
    }},
    {"ShorterElseFilledWithItsOpenBar", else_filled_below_loop, page(40), 1, {
        "  +---------------------------------+",
        "  | if  (c)                         |",
        "  +-T------------+-F----------------+",
        "  | a;           | while  (w)       |",
        "  | b;           |  +---------------+",
        "  | c;           |  | x;            |",
        "  | d;           |  |               |",
        "  +--------------+--+---------------+",
    }},
    {"ShorterCaseColumnsFilledTogether", cases_filled_together, page(40), 1, {
        "  +---------------------------------+",
        "  | switch  (e)                     |",
        "  +-1-------+-2-------+-3-----------+",
        "  | a;      | f;      | while  (w)  |",
        "  | b;      |         |  +----------+",
        "  | c;      |         |  | x;       |",
        "  | d;      |         |  |          |",
        "  | e;      |         |  |          |",
        "  +---------+---------+--+----------+",
    }},
    // a split weight of 0 divides nothing; a text width of 1 holds one
    // character per line
    {"IfWithoutWeight", if_without_weight, page(40, false, kAbsolute), 1, {
        "  +---------------------------------+",
        "  | if  (a)                         |",
        "  +-T-+-F---------------------------+",
        "  | x | y;                          |",
        "  | ; |                             |",
        "  +---+-----------------------------+",
    }},
    {"EmptyBlockIsOneRule", empty_block, page(40), 1, {
        "  +---------------------------------+",
    }},
    // text width 12: cuts in the middle of a word go on after one blank
    {"WordCutAtTheTextWidth", [] { return text_only("abcdefghijklmnopqrstuvwxyz1234"); },
     page(21), 1, {
        "  +--------------+",
        "  | abcdefghijkl |",
        "  |  mnopqrstuvw |",
        "  |  xyz1234     |",
        "  +--------------+",
    }},
    {"BlanksAtACutAreDropped", [] { return text_only("abcdefghijkl   mnop"); }, page(21), 1, {
        "  +--------------+",
        "  | abcdefghijkl |",
        "  |  mnop        |",
        "  +--------------+",
    }},
    {"EmptySourceLineGivesNoLine", [] { return text_only("a\n\nb"); }, page(21), 1, {
        "  +--------------+",
        "  | a            |",
        "  | b            |",
        "  +--------------+",
    }},
    {"BlanksLongerThanTheWidth", [] { return text_only(std::string(20, ' ')); }, page(21), 1, {
        "  +--------------+",
        "  |              |",
        "  |              |",
        "  +--------------+",
    }},
    {"TextWidthOfOne", [] { return text_only("ab cd", true); }, page(10), 1, {
        "  +---+",
        "  | a |",
        "  | b |",
        "  | c |",
        "  | d |",
        "  +---+",
    }},
};

class Drawings : public testing::TestWithParam<DrawingCase> {};

// Each case gets its own sandbox, so no prog.nas is left over from another case.
TEST_P(Drawings, DrawsTheRecords) {
  const DrawingCase& c = GetParam();
  // Checks the table itself before anything runs: on one page of 40 a row must have 37 characters.
  // A mistyped row stops the test here and is printed, instead of turning up as a difference in
  // the whole file.
  for (const std::string& row : c.rows)
    ASSERT_EQ(static_cast<long long>(row.size()), c.pages * c.options.page_width - 3) << row;
  Sandbox sandbox;
  RunResult r = run_generation(sandbox, c.workfile(), c.options);
  EXPECT_EQ(r.out, summary(0, c.pages, 0) + "\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(sandbox.read("prog.nas"), drawing(c.rows, c.options.controls));
}

// The function replaces GoogleTest's running index by the case's name, so adding a case in the
// middle renames no other test.
INSTANTIATE_TEST_SUITE_P(Generation, Drawings, testing::ValuesIn(kDrawings),
                         [](const testing::TestParamInfo<DrawingCase>& info) {
                           return std::string(info.param.name);
                         });

// The run of the overview on a default page of 162 columns: borders in
// columns 2 and 158, the loop's bar in column 5, SI first and DC2 last.
TEST(Generation, TypicalRunOnADefaultPage) {
  // Pads start with fill up to column 158 and puts the border there, giving 159 characters, which
  // is 162 - 3. start may have at most 158 characters, because the subtraction is unsigned and
  // would wrap.
  auto row = [](const std::string& start, char fill, char border) {
    return start + std::string(158 - start.size(), fill) + border;
  };
  Sandbox sandbox;
  GenOptions options;
  options.page_width = 162;
  options.controls = true;
  RunResult r = run_generation(sandbox, while_block(), options);
  EXPECT_EQ(r.out, summary(0, 1, 0) + "\n");
  EXPECT_EQ(sandbox.read("prog.nas"), drawing({
                                          row("  +", '-', '+'),
                                          row("  | while  (a)", ' ', '|'),
                                          row("  |  +", '-', '+'),
                                          row("  |  | x = 1;", ' ', '|'),
                                          row("  +--+", '-', '+'),
                                      }));
}

}  // namespace
}  // namespace kelt::test
