// Whole runs through the analysis: a small C source, the command line, the
// console lines the analysis adds, and the workfile it leaves behind. Every
// expectation is worked out by hand from the analysis rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

// One row of the tables below. source and options go into the run; console and records are what
// must come out of it. Rows are initialised by position, so the fields have to keep this order: of
// two empty pairs of braces behind the source, the first is options and the second console.
struct AnalysisCase {
  // Names the row in the message of a failed check, since many rows run inside one test.
  const char* name;
  // A std::string and not a char pointer, because a source may hold zero bytes: one row of
  // kOddBytes passes 8 bytes, two of them zero.
  std::string source;
  // Appended behind the fixed arguments, so the option -t makes the command line prog.c -w -x -t.
  std::vector<std::string> options;  // besides prog.c -w -x
  std::vector<std::string> console;  // lines between the start line and the result line
  // The workfile; empty when a structure is left open, since the run then
  // deletes it and ends abnormally, with exit code 4.
  std::vector<std::string> records;
};

// Puts a line feed behind each line, the last one too, and gives an empty string for no lines. The
// result therefore fits between kStart and the closing lines whether or not a case expects
// messages.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Runs one row in a sandbox of its own, so the prog.wrk of an earlier row cannot influence the
// checks. Console, exit code and workfile are checked with EXPECT and not ASSERT: a mismatch in
// one still shows the state of the others, and the calling loop goes on to the next row.
void run_case(const AnalysisCase& c) {
  SCOPED_TRACE(c.name);
  Sandbox box;
  box.write("prog.c", c.source);
  std::vector<std::string> args = {"prog.c", "-w", "-x"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  RunResult r = box.run(args);
  // Empty records choose the abnormal ending. A row that ends normally has to list its records,
  // down to the closing 'end'.
  bool open = c.records.empty();
  // The complete output is compared, so a message or trace line too many fails just as a missing
  // one does. For an open structure kAbnormal takes the place of both kGenerated and kNormalEnd.
  EXPECT_EQ(r.out, kStart + joined(c.console) + (open ? kAbnormal : kGenerated + kNormalEnd));
  EXPECT_EQ(r.exit_code, open ? 4 : 0);
  if (open) {
    EXPECT_FALSE(box.exists("prog.wrk"));
  } else {
    // The decoded form has one line for each record, with escapes inside a text: a line feed
    // appears as \n, a single quote as \', a backslash is doubled, and the byte E4 appears as
    // \xE4. Expected texts must be written the same way.
    EXPECT_EQ(decode_workfile(box.read("prog.wrk")), c.records);
  }
}

// Records of three sources that more than one table runs: '{ for (;;) if
// (a) x; }', '{ if (a) if (b) x; z; }' and 'while (a) if (b) c; d;'.
const std::vector<std::string> kForOverIf = {
    "struct root link=-1 i=1 b=1 e=1", "struct block_beg link=0 i=1 b=1 e=1",
    "struct kw_for link=0 i=1 b=1 e=1", "text '(;;)'", "element 3 kw_for loop_body",
    "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
    "text 'x; '", "element 2 kw_if fi_end_3", "element 2 kw_for loop_end_brace",
    "element 2 block_beg block_end", "end"};
// z arrives where an else could still follow. It is none, so the inner if ends and then the outer
// one, both with fi_end_semi_2, and z becomes text of the block behind them. The outer if carries
// e=2 and the inner e=1. With the closing brace in place of z, both would end with fi_end_3, as in
// the row 'nested ifs ended by one brace'.
const std::vector<std::string> kIfInThen = {
    "struct root link=-1 i=0 b=1 e=2", "struct block_beg link=0 i=0 b=1 e=2",
    "struct kw_if link=0 i=0 b=1 e=2", "text '(a)'", "struct then_form link=0 i=0 b=1 e=1",
    "struct kw_if link=0 i=0 b=1 e=1", "text '(b)'", "struct then_form link=0 i=0 b=1 e=0",
    "text 'x; '", "element 2 kw_if fi_end_semi_2", "element 2 kw_if fi_end_semi_2",
    "text 'z; '", "element 2 block_beg block_end", "end"};
// d shows that no else follows, which ends the if. The if was the one statement of the loop, so
// the loop ends with it before d is stored. Hence the order fi_end_semi_2, loop_end_semi, and then
// the text of d outside the loop.
const std::vector<std::string> kWhileOverIf = {
    "struct root link=-1 i=1 b=1 e=1", "struct loop_beg link=0 i=1 b=1 e=1", "text '(a)'",
    "element 3 loop_beg loop_body", "struct kw_if link=0 i=0 b=1 e=1", "text '(b)'",
    "struct then_form link=0 i=0 b=1 e=0", "text 'c; '", "element 2 kw_if fi_end_semi_2",
    "element 2 loop_beg loop_end_semi", "text 'd;\\n'", "end"};

// The numbers of a struct record sum up what it encloses. i grows with loops inside loops: 'for
// (;;) for (;;) x;' gives 2 on the outer for and 1 on the inner. b grows with branches side by
// side: 2 for an if with else, 3 for a switch with three labels. e is 1 for an if without else
// around a plain statement, and 2 when that if is itself the then branch of another. Siblings are
// not added up: a block takes over the numbers of its widest child.
const AnalysisCase kStructures[] = {
    {"while loop with a braced body", "while (a) { x = 1; }\n", {}, {},
     {"struct root link=-1 i=1 b=1 e=0", "struct loop_beg link=0 i=1 b=1 e=0", "text '(a)'",
      "element 3 loop_beg loop_body", "struct block_beg link=0 i=0 b=1 e=0", "text 'x = 1; '",
      "element 2 block_beg block_end", "element 2 loop_beg loop_end_brace", "end"}},
    {"empty block", "{ }\n", {}, {},
     {"struct root link=-1 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
      "element 2 block_beg block_end", "end"}},
    {"if with else, single statements", "if (a) x; else y;\n", {}, {},
     {"struct root link=-1 i=0 b=2 e=0", "struct kw_if link=0 i=0 b=2 e=0", "text '(a)'",
      "struct then_form link=0 i=0 b=1 e=0", "text 'x; '", "struct kw_else link=0 i=0 b=1 e=0",
      "text 'y'", "element 2 kw_if fi_end_semi", "end"}},
    {"if without else ends at the next statement", "{ if (a) x; y = 1; }\n", {}, {},
     {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1",
      "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "element 2 kw_if fi_end_semi_2", "text 'y = 1; '",
      "element 2 block_beg block_end", "end"}},
    {"if ended by the brace of its block", "{ if (a) x; }\n", {}, {},
     {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1",
      "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "element 2 kw_if fi_end_3", "element 2 block_beg block_end", "end"}},
    {"nested ifs ended by one brace", "{ if (a) if (b) x; }\n", {}, {},
     {"struct root link=-1 i=0 b=1 e=2", "struct block_beg link=0 i=0 b=1 e=2",
      "struct kw_if link=0 i=0 b=1 e=2", "text '(a)'", "struct then_form link=0 i=0 b=1 e=1",
      "struct kw_if link=0 i=0 b=1 e=1", "text '(b)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "element 2 kw_if fi_end_3", "element 2 kw_if fi_end_3",
      "element 2 block_beg block_end", "end"}},
    {"else if chain ended by a brace", "{ if (a) x; else if (b) y; }\n", {}, {},
     {"struct root link=-1 i=0 b=2 e=1", "struct block_beg link=0 i=0 b=2 e=1",
      "struct kw_if link=0 i=0 b=2 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "struct kw_else link=0 i=0 b=1 e=1", "struct kw_if link=0 i=0 b=1 e=1",
      "text '(b)'", "struct then_form link=0 i=0 b=1 e=0", "text 'y; '",
      "element 2 kw_if fi_end_3", "element 2 kw_if fi_end_1", "element 2 block_beg block_end",
      "end"}},
    {"braced branches, comment after '} else {' dropped",
     "if (a) {\nx;\n} else { /* c */\ny;\n}\n", {}, {},
     {"struct root link=-1 i=0 b=2 e=0", "struct kw_if link=0 i=0 b=2 e=0", "text '(a)'",
      "struct then_form link=0 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
      "text 'x;\\n'", "element 2 block_beg block_end", "struct kw_else link=0 i=0 b=1 e=0",
      "struct block_beg link=0 i=0 b=1 e=0", "text 'y;\\n'", "element 2 block_beg block_end",
      "element 2 kw_if fi_end_2", "end"}},
    {"else of an inner if, then the watch for the outer one",
     "{ if (a) if (b) x; else y; z; }\n", {}, {},
     {"struct root link=-1 i=0 b=2 e=1", "struct block_beg link=0 i=0 b=2 e=1",
      "struct kw_if link=0 i=0 b=2 e=1", "text '(a)'", "struct then_form link=0 i=0 b=2 e=0",
      "struct kw_if link=0 i=0 b=2 e=0", "text '(b)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "struct kw_else link=0 i=0 b=1 e=0", "text 'y'",
      "element 2 kw_if fi_end_semi", "element 2 kw_if fi_end_semi_2", "text 'z; '",
      "element 2 block_beg block_end", "end"}},
    {"empty then branch before else", "if (a) else b;\n", {}, {},
     {"struct root link=-1 i=0 b=2 e=0", "struct kw_if link=0 i=0 b=2 e=0", "text '(a)'",
      "struct then_form link=0 i=0 b=1 e=0", "struct kw_else link=0 i=0 b=1 e=0", "text 'b'",
      "element 2 kw_if fi_end_semi", "end"}},
    {"else while the if header runs gets a then placeholder", "if a else b;\n", {},
     {"1 : 'else' structure not allowed here"},
     {"struct root link=-1 i=0 b=2 e=0", "struct kw_if link=0 i=0 b=2 e=0", "text 'a '",
      "struct then_form link=0 i=0 b=1 e=0", "struct kw_else link=0 i=0 b=1 e=0", "text 'b'",
      "element 2 kw_if fi_end_semi", "end"}},
    {"elsif right after the condition", "if (a) elsif (b) y; else z;\n", {}, {},
     {"struct root link=-1 i=0 b=3 e=0", "struct kw_if link=0 i=0 b=3 e=0", "text '(a)'",
      "struct then_form link=0 i=0 b=1 e=0", "struct kw_elsif link=0 i=0 b=2 e=0",
      "struct kw_if link=0 i=0 b=2 e=0", "text '(b)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'y; '", "struct kw_else link=0 i=0 b=1 e=0", "text 'z'",
      "element 2 kw_if fi_end_semi", "element 2 kw_if fi_end_semi", "end"}},
    {"elsif after a then statement is not allowed", "{ if (a) x; elsif (b) y; }\n", {},
     {"1 : 'elsif' structure not allowed here"},
     {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1",
      "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "element 2 kw_if fi_end_semi_2", "text '(b) y; '",
      "element 2 block_beg block_end", "end"}},
    {"the watch waits over comment lines", "{ if (a) x;\n/* note */\nelse y; }\n", {}, {},
     {"struct root link=-1 i=0 b=2 e=0", "struct block_beg link=0 i=0 b=2 e=0",
      "struct kw_if link=0 i=0 b=2 e=0", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x;\\n* note \\n'", "struct kw_else link=0 i=0 b=1 e=0", "text 'y'",
      "element 2 kw_if fi_end_semi", "element 2 block_beg block_end", "end"}},
    {"an if that is a while body ends the loop with it", "while (a) if (b) c; d;\n", {}, {},
     kWhileOverIf},
    {"two for loops closed by one semicolon", "for (;;) for (;;) x;\n", {}, {},
     {"struct root link=-1 i=2 b=1 e=0", "struct kw_for link=0 i=2 b=1 e=0", "text '(;;)'",
      "element 3 kw_for loop_body", "struct kw_for link=0 i=1 b=1 e=0", "text '(;;)'",
      "element 3 kw_for loop_body", "text 'x'", "element 2 kw_for loop_end_semi",
      "element 2 kw_for loop_end_semi", "end"}},
    {"do loop with a braced body", "do { x; } while (a);\n", {}, {},
     {"struct root link=-1 i=1 b=1 e=0", "struct doloop_beg link=0 i=1 b=1 e=0",
      "element 3 doloop_beg doloop_beg", "struct block_beg link=0 i=0 b=1 e=0", "text 'x; '",
      "element 2 block_beg block_end", "element 7 doloop_beg doloop_while", "text '(a)'",
      "element 2 doloop_beg doloop_end_semi", "end"}},
    {"do loop with a single statement", "do x++; while (a);\n", {}, {},
     {"struct root link=-1 i=1 b=1 e=0", "struct doloop_beg link=0 i=1 b=1 e=0",
      "element 3 doloop_beg doloop_beg", "text 'x++; '", "element 7 doloop_beg doloop_while",
      "text '(a)'", "element 2 doloop_beg doloop_end_semi", "end"}},
    {"a do body's call does not count for the while condition", "do f(x); while (a);\n", {},
     {},
     {"struct root link=-1 i=1 b=1 e=0", "struct doloop_beg link=0 i=1 b=1 e=0",
      "element 3 doloop_beg doloop_beg", "text 'f(x); '", "element 7 doloop_beg doloop_while",
      "text '(a)'", "element 2 doloop_beg doloop_end_semi", "end"}},
    {"nested parentheses in a do body and in its condition",
     "do x = g(f(y)); while (h(a));\n", {}, {},
     {"struct root link=-1 i=1 b=1 e=0", "struct doloop_beg link=0 i=1 b=1 e=0",
      "element 3 doloop_beg doloop_beg", "text 'x = g(f(y)); '",
      "element 7 doloop_beg doloop_while", "text '(h(a))'",
      "element 2 doloop_beg doloop_end_semi", "end"}},
    {"switch with a later default: its colon is dropped",
     "switch (a) { case 1: x; default: y; }\n", {}, {},
     {"struct root link=-1 i=0 b=2 e=0", "struct kw_switch link=37 i=0 b=2 e=0",
      "text '(a) '", "struct kw_case link=61 i=0 b=1 e=0", "text '1: x; '",
      "struct kw_default link=0 i=0 b=1 e=0", "text 'y; '",
      "element 2 kw_switch switch_end_brace", "end"}},
    {"switch with default first: three chained branches",
     "switch (a) { default : x; case 1: y; case 2: z; }\n", {}, {},
     {"struct root link=-1 i=0 b=3 e=0", "struct kw_switch link=37 i=0 b=3 e=0",
      "text '(a) '", "struct kw_default link=60 i=0 b=1 e=0", "text ': x; '",
      "struct kw_case link=84 i=0 b=1 e=0", "text '1: y; '", "struct kw_case link=0 i=0 b=1 e=0",
      "text '2: z; '", "element 2 kw_switch switch_end_brace", "end"}},
    {"a block inside a case branch", "switch (a) { case 1: { x; } }\n", {}, {},
     {"struct root link=-1 i=0 b=1 e=0", "struct kw_switch link=37 i=0 b=1 e=0",
      "text '(a) '", "struct kw_case link=0 i=0 b=1 e=0", "text '1: '",
      "struct block_beg link=0 i=0 b=1 e=0", "text 'x; '", "element 2 block_beg block_end",
      "element 2 kw_switch switch_end_brace", "end"}},
    {"a switch whose body closes before any case", "switch (x) { }\n", {},
     {"1 : '} (Case)' structure not allowed here", "1 : 'switch' structure not completed"}, {}},
    {"initializer braces are text", "{ int v[2] = { 1, 2 }; x = { { 1 }, { 2 } }; }\n", {},
     {},
     {"struct root link=-1 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
      "text 'int v[2] = { 1, 2 }; x = { { 1 }, { 2 } }; '", "element 2 block_beg block_end",
      "end"}},
    {"a comparison in the condition does not make the brace text",
     "if (a == b) { x; }\ny;\n", {}, {},
     {"struct root link=-1 i=0 b=1 e=1", "struct kw_if link=0 i=0 b=1 e=1", "text '(a == b)'",
      "struct then_form link=0 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
      "text 'x; '", "element 2 block_beg block_end", "element 2 kw_if fi_end_semi_2",
      "text 'y;\\n'", "end"}},
    {"widest child: the second of 11 and 16 wins", "{ while (a) { } if (b) x; else y; }\n",
     {}, {},
     {"struct root link=-1 i=0 b=2 e=0", "struct block_beg link=0 i=0 b=2 e=0",
      "struct loop_beg link=0 i=1 b=1 e=0", "text '(a)'", "element 3 loop_beg loop_body",
      "struct block_beg link=0 i=0 b=1 e=0", "element 2 block_beg block_end",
      "element 2 loop_beg loop_end_brace", "struct kw_if link=0 i=0 b=2 e=0", "text '(b)'",
      "struct then_form link=0 i=0 b=1 e=0", "text 'x; '", "struct kw_else link=0 i=0 b=1 e=0",
      "text 'y'", "element 2 kw_if fi_end_semi", "element 2 block_beg block_end",
      "end"}},
    {"widest child: of 16 and 16 the first stays",
     "{ if (a) x; else y; if (b) if (c) z; }\n", {}, {},
     {"struct root link=-1 i=0 b=2 e=0", "struct block_beg link=0 i=0 b=2 e=0",
      "struct kw_if link=0 i=0 b=2 e=0", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "struct kw_else link=0 i=0 b=1 e=0", "text 'y'",
      "element 2 kw_if fi_end_semi", "struct kw_if link=0 i=0 b=1 e=2",
      "text '(b)'", "struct then_form link=0 i=0 b=1 e=1", "struct kw_if link=0 i=0 b=1 e=1",
      "text '(c)'", "struct then_form link=0 i=0 b=1 e=0", "text 'z; '",
      "element 2 kw_if fi_end_3", "element 2 kw_if fi_end_3", "element 2 block_beg block_end",
      "end"}},
    {"a stray brace on a later line", "{ }\n}\n", {}, {"2 : '}  (unrel)' structure not allowed here"},
     {"struct root link=-1 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
      "element 2 block_beg block_end", "end"}},
    {"a block left open", "x;\n{\ny;\n", {}, {"2 : '{ (Begin)' structure not completed"}, {}},
    {"an if waiting for its else when the source ends", "if (a) x;", {},
     {"1 : ') (Then)' structure not completed", "1 : 'if' structure not completed"}, {}},
};

// The two 'widest child' rows show how the width is compared. A loop with i=1 b=1 e=0 counts 11
// and an if with i=0 b=2 e=0 counts 16, so the block gets the numbers of the if, and the loop's
// i=1 does not reach the root. In the other row b=2 e=0 and b=1 e=2 both count 16, and the block
// keeps those of the first child, b=2 e=0.
TEST(AnalysisCases, Structures) {
  // In the switch rows link leads from the switch to its first branch and on from branch to
  // branch, with 0 on the last. Its value moves with the text in between: behind the six
  // characters of '1: x; ' the next branch has 61, behind the five of ': x; ' it has 60. A change
  // in how text is stored therefore changes the expected links as well.
  for (const AnalysisCase& c : kStructures) run_case(c);
}

// A for or while loop and each branch of an if without braces hold one
// statement; when that statement is a structure, the body ends with it.
const AnalysisCase kBracelessBodies[] = {
    {"a while body that is an if ends at the next statement",
     "{ while (a) if (b) c; d; }\n", {}, {},
     {"struct root link=-1 i=1 b=1 e=1", "struct block_beg link=0 i=1 b=1 e=1",
      "struct loop_beg link=0 i=1 b=1 e=1", "text '(a)'", "element 3 loop_beg loop_body",
      "struct kw_if link=0 i=0 b=1 e=1", "text '(b)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'c; '", "element 2 kw_if fi_end_semi_2", "element 2 loop_beg loop_end_semi",
      "text 'd; '", "element 2 block_beg block_end", "end"}},
    {"an else-if chain ends at the next statement", "{ if (a) x; else if (b) y; z; }\n", {},
     {},
     {"struct root link=-1 i=0 b=2 e=1", "struct block_beg link=0 i=0 b=2 e=1",
      "struct kw_if link=0 i=0 b=2 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "struct kw_else link=0 i=0 b=1 e=1", "struct kw_if link=0 i=0 b=1 e=1",
      "text '(b)'", "struct then_form link=0 i=0 b=1 e=0", "text 'y; '",
      "element 2 kw_if fi_end_semi_2", "element 2 kw_if fi_end_semi", "text 'z; '",
      "element 2 block_beg block_end", "end"}},
    {"an if as a then branch: both end at the next statement", "{ if (a) if (b) x; z; }\n",
     {}, {}, kIfInThen},
    {"a for body that is an if: the brace ends the if, the loop and the block",
     "{ for (;;) if (a) x; }\n", {}, {}, kForOverIf},
    {"the same with -m", "{ for (;;) if (a) x; }\n", {"-m"}, {}, kForOverIf},
    {"one brace ends an if, a loop, an if and the block",
     "{ if (a) while (b) if (c) x; }\n", {}, {},
     {"struct root link=-1 i=1 b=1 e=2", "struct block_beg link=0 i=1 b=1 e=2",
      "struct kw_if link=0 i=1 b=1 e=2", "text '(a)'", "struct then_form link=0 i=1 b=1 e=1",
      "struct loop_beg link=0 i=1 b=1 e=1", "text '(b)'", "element 3 loop_beg loop_body",
      "struct kw_if link=0 i=0 b=1 e=1", "text '(c)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "element 2 kw_if fi_end_3", "element 2 loop_beg loop_end_brace",
      "element 2 kw_if fi_end_3", "element 2 block_beg block_end", "end"}},
    {"a do body that is an if: the while ends the do loop", "{ do if (a) x; while (b); }\n",
     {}, {},
     {"struct root link=-1 i=1 b=1 e=1", "struct block_beg link=0 i=1 b=1 e=1",
      "struct doloop_beg link=0 i=1 b=1 e=1", "element 3 doloop_beg doloop_beg",
      "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "element 2 kw_if fi_end_semi_2", "element 7 doloop_beg doloop_while",
      "text '(b)'", "element 2 doloop_beg doloop_end_semi", "element 2 block_beg block_end",
      "end"}},
    {"a do body that is a for loop over an if", "{ do for (;;) if (a) x; while (b); }\n", {},
     {},
     {"struct root link=-1 i=2 b=1 e=1", "struct block_beg link=0 i=2 b=1 e=1",
      "struct doloop_beg link=0 i=2 b=1 e=1", "element 3 doloop_beg doloop_beg",
      "struct kw_for link=0 i=1 b=1 e=1", "text '(;;)'", "element 3 kw_for loop_body",
      "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "element 2 kw_if fi_end_semi_2", "element 2 kw_for loop_end_semi",
      "element 7 doloop_beg doloop_while", "text '(b)'", "element 2 doloop_beg doloop_end_semi",
      "element 2 block_beg block_end", "end"}},
    {"a while body that is an if with a braced then branch",
     "{ while (a) if (b) { x; } z; }\n", {}, {},
     {"struct root link=-1 i=1 b=1 e=1", "struct block_beg link=0 i=1 b=1 e=1",
      "struct loop_beg link=0 i=1 b=1 e=1", "text '(a)'", "element 3 loop_beg loop_body",
      "struct kw_if link=0 i=0 b=1 e=1", "text '(b)'", "struct then_form link=0 i=0 b=1 e=0",
      "struct block_beg link=0 i=0 b=1 e=0", "text 'x; '", "element 2 block_beg block_end",
      "element 2 kw_if fi_end_semi_2", "element 2 loop_beg loop_end_semi", "text 'z; '",
      "element 2 block_beg block_end", "end"}},
    {"a while body that is an if with else, as before",
     "{ while (a) if (b) x; else y; z; }\n", {}, {},
     {"struct root link=-1 i=1 b=2 e=0", "struct block_beg link=0 i=1 b=2 e=0",
      "struct loop_beg link=0 i=1 b=2 e=0", "text '(a)'", "element 3 loop_beg loop_body",
      "struct kw_if link=0 i=0 b=2 e=0", "text '(b)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "struct kw_else link=0 i=0 b=1 e=0", "text 'y'",
      "element 2 kw_if fi_end_semi", "element 2 loop_beg loop_end_semi", "text 'z; '",
      "element 2 block_beg block_end", "end"}},
    {"a do body that is an if with else, as before",
     "{ do if (a) x; else y; while (b); }\n", {}, {},
     {"struct root link=-1 i=1 b=2 e=0", "struct block_beg link=0 i=1 b=2 e=0",
      "struct doloop_beg link=0 i=1 b=2 e=0", "element 3 doloop_beg doloop_beg",
      "struct kw_if link=0 i=0 b=2 e=0", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "struct kw_else link=0 i=0 b=1 e=0", "text 'y'",
      "element 2 kw_if fi_end_semi", "element 7 doloop_beg doloop_while", "text '(b)'",
      "element 2 doloop_beg doloop_end_semi", "element 2 block_beg block_end", "end"}},
    {"a case label after an if in a case branch opens the next branch",
     "switch (k) { case 1: if (a) x; case 2: y; }\n", {}, {},
     {"struct root link=-1 i=0 b=2 e=1", "struct kw_switch link=37 i=0 b=2 e=1",
      "text '(k) '", "struct kw_case link=108 i=0 b=1 e=1", "text '1: '",
      "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "element 2 kw_if fi_end_semi_2", "struct kw_case link=0 i=0 b=1 e=0",
      "text '2: y; '", "element 2 kw_switch switch_end_brace", "end"}},
};

// The name of an if's end tells how it came about. Without an else it is fi_end_semi_2 when
// another token follows and fi_end_3 when an enclosing brace closes it. With an else it is
// fi_end_semi after a single statement, fi_end_2 after a braced branch, and fi_end_1 when the
// brace of the block has just ended another if inside the else branch.
TEST(AnalysisCases, BracelessBodies) {
  // One token can end several structures, the innermost first. In '{ if (a) while (b) if (c) x; }'
  // the brace gives fi_end_3, loop_end_brace, fi_end_3 and block_end. In '{ do if (a) x; while
  // (b); }' the word while ends the if and then serves as the condition of the do loop instead of
  // opening a new loop. The row with -m expects the same records as the row before it.
  for (const AnalysisCase& c : kBracelessBodies) run_case(c);
}

// A block around the text, so that the drawing has a structure.
std::vector<std::string> block_text(const std::string& text) {
  // The numbers i=0 b=1 e=0 hold as long as the text contains no structure of its own. text is put
  // between the quotes unchanged, so it has to be in decoded form already, with \n and \' written
  // out. It also includes the blank in front of the closing brace, which is why many of the
  // expected texts end with one.
  return {"struct root link=-1 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
          "text '" + text + "'", "element 2 block_beg block_end", "end"};
}

// The records of a while loop with a braced body, up to the end of the loop. This is not a
// complete workfile: loop_then adds the text behind the loop and the closing 'end'.
const std::vector<std::string> kLoopThenY = {
    "struct root link=-1 i=1 b=1 e=0", "struct loop_beg link=0 i=1 b=1 e=0", "text '(a)'",
    "element 3 loop_beg loop_body", "struct block_beg link=0 i=0 b=1 e=0", "text 'x;\\n'",
    "element 2 block_beg block_end", "element 2 loop_beg loop_end_brace"};

// Serves the two rows with a comment behind the loop's brace. Without -c that comment is dropped
// and the text is just that of y; with -c the comment stands in front of y in the same text
// record.
std::vector<std::string> loop_then(const std::string& text) {
  // A copy, so that the shared list stays as it is for the next call.
  std::vector<std::string> records = kLoopThenY;
  records.push_back("text '" + text + "'");
  records.push_back("end");
  return records;
}

// Runs of blanks and tabs shrink to one blank, and a comment loses its opening slash and its whole
// closing mark, so a comment around 'sum' is stored as '* sum '. -kc keeps the runs in comments,
// -ks those in literals and -k both. The 'two blanks' rows count the difference: by default the
// text ends in 2 blanks, one left of the run inside the comment and one from behind it; with -kc
// it ends in 2 + 1 = 3.
const AnalysisCase kTexts[] = {
    {"blank runs and a comment behind a statement", "{\n    x = a +   b;   /* sum */\n}\n", {},
     {}, block_text("x = a + b; * sum \\n")},
    {"a comment behind a structure end is dropped",
     "while (a) {\nx;\n}   /* end of loop */\ny;\n", {}, {}, loop_then("y;\\n")},
    {"-c keeps a comment behind a structure end", "while (a) {\nx;\n}   /* end of loop */\ny;\n",
     {"-c"}, {}, loop_then("* end of loop \\ny;\\n")},
    {"a comment behind text and a structure end is kept", "{\nx = 1; } /* c */\n", {}, {},
     {"struct root link=-1 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
      "text 'x = 1; '", "element 2 block_beg block_end", "text '* c \\n'", "end"}},
    {"a comment over two lines", "{\n/* a\n   b */\n}\n", {}, {}, block_text("* a\\nb \\n")},
    {"blanks in a comment are squeezed", "{ /*  two  blanks  */ }\n", {}, {},
     block_text("* two blanks  ")},
    {"-kc keeps blanks in a comment", "{ /*  two  blanks  */ }\n", {"-kc"}, {},
     block_text("*  two  blanks   ")},
    {"-k keeps blanks in a comment", "{ /*  two  blanks  */ }\n", {"-k"}, {},
     block_text("*  two  blanks   ")},
    {"-ks leaves comments squeezed", "{ /*  two  blanks  */ }\n", {"-ks"}, {},
     block_text("* two blanks  ")},
    {"blanks and tabs in a literal are squeezed", "{ s = \"a    b\tc\"; }\n", {}, {},
     block_text("s = \"a b c\"; ")},
    {"-ks keeps blanks and tabs in a literal", "{ s = \"a    b\tc\"; }\n", {"-ks"}, {},
     block_text("s = \"a    b\\tc\"; ")},
    {"-k keeps blanks and tabs in a literal", "{ s = \"a    b\tc\"; }\n", {"-k"}, {},
     block_text("s = \"a    b\\tc\"; ")},
    {"-kc leaves literals squeezed", "{ s = \"a    b\tc\"; }\n", {"-kc"}, {},
     block_text("s = \"a b c\"; ")},
    {"a tab between tokens is a blank, after a blank it is part of the run",
     "{\nint\tx;\nint \ty;\n}\n", {}, {}, block_text("int x;\\nint y;\\n")},
    {"tabs that align declarations and a definition's value are blanks",
     "{\n\tstruct list_head\tdomain_list;\n\tvoid\t\t\t*data;\n#define MAX_WORK\t\t32768\n}\n", {}, {},
     block_text("struct list_head domain_list;\\nvoid *data;\\n#define MAX_WORK 32768\\n")},
    {"an empty line stays, a line of blanks disappears", "{\na;\n\nb;\n   \nc;\n}\n", {}, {},
     block_text("a;\\n\\nb;\\nc;\\n")},
    {"an escaped backslash before the quote ends a character literal",
     "{ c = '\\\\'; if (a) x; }\n", {}, {},
     {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1",
      R"(text 'c = \'\\\\\'; ')", "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'",
      "struct then_form link=0 i=0 b=1 e=0", "text 'x; '", "element 2 kw_if fi_end_3",
      "element 2 block_beg block_end", "end"}},
    {"an escaped backslash before the quote ends a string", "{ s = \"a\\\\\"; t = '}'; }\n",
     {}, {}, block_text(R"(s = "a\\\\"; t = \'}\'; )")},
    {"an escaped quote does not end a literal",
     "{ s = \"\\\"}\"; c = '\\''; d = '}'; }\n", {}, {},
     block_text(R"(s = "\\"}"; c = \'\\\'\'; d = \'}\'; )")},
    {"three escape characters escape the quote", "{ s = \"a\\\\\\\"}\"; }\n", {}, {},
     block_text(R"(s = "a\\\\\\"}"; )")},
    {"escape characters count only on the quote's line", "{ s = \"a\\\n\"; }\n", {}, {},
     block_text(R"(s = "a\\\n"; )")},
    {"a line comment", "{\na :*   note\n}\n", {}, {}, block_text("a * note\\n")},
    {"blanks at the end of a line comment leave one", "{\na :* note   \n}\n", {}, {},
     block_text("a * note \\n")},
    {"a comment end behind a letter does not close", "{ /* a*/ b */ c; }\n", {}, {},
     block_text("* a*/ b  c; ")},
    {"a comment end at the start of a line closes", "{ /* a\n*/ x; }\n", {}, {},
     block_text("* a\\nx; ")},
    {"a comment end behind a dash closes", "{ /*---*/ x; }\n", {}, {},
     block_text("*--- x; ")},
    {"a quote behind a letter opens a string, behind a backslash it does not",
     "{ x\"a\\\"b\"; }\n", {}, {}, block_text(R"(x"a\\"b"; )")},
    {"keywords inside words are text", "{ double d; #if x_if _if; elsewhere; }\n", {}, {},
     block_text("double d; #if x_if _if; elsewhere; ")},
    {"a byte above 0x7F is a delimiter", "{ \xE4if (a) x; }\n", {}, {},
     {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1", "text '\\xE4'",
      "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
      "text 'x; '", "element 2 kw_if fi_end_3", "element 2 block_beg block_end", "end"}},
    {"a CR LF line end arrives as one line feed, a lone CR stays", "{\r\na;\rb;\r\n}\r\n", {},
     {}, block_text("a;\\x0Db;\\n")},
};

// Several literal rows put a brace or an if near a quote, where a literal that ended in the wrong
// place would show as another structure. The number of escape characters right before the quote
// decides: after two the quote ends the literal, after one or three it belongs to it and the brace
// behind it stays text. An escape character at the end of the previous line does not count.
TEST(AnalysisCases, Texts) {
  // A comment's closing mark has a rule of its own: directly behind a letter it does not close,
  // behind a blank, behind a dash or at the start of a line it does. Keywords are recognised as
  // whole words: x_if, _if and #if stay text, while the byte E4 in front of if is a delimiter, so
  // that if opens a structure.
  for (const AnalysisCase& c : kTexts) run_case(c);
}

// The records of 'if (a) x; else y;', equal to those of the same source in kStructures, so a trace
// option that altered the workfile would fail. The text of y lacks its semicolon because that one
// is used up as the end of the if, while x keeps its own.
const std::vector<std::string> kIfElse = {
    "struct root link=-1 i=0 b=2 e=0", "struct kw_if link=0 i=0 b=2 e=0", "text '(a)'",
    "struct then_form link=0 i=0 b=1 e=0", "text 'x; '", "struct kw_else link=0 i=0 b=1 e=0",
    "text 'y'", "element 2 kw_if fi_end_semi", "end"};

// The trace of the same source, in the order of the steps. A qxsrcaly line belongs to a structure
// token and gives the source line, the character at the cursor, and the token's typ and sid; a
// qxsidori line names a step that runs in between. src is blank for ') (Then)' because the cursor
// already stands behind the parenthesis.
const std::vector<std::string> kIfElseTrace = {
    "qxsrcaly : line = 1, src = i, typ = 12, sid = if",
    "qxsidori : cont_cond",
    "qxsrcaly : line = 1, src =  , typ = 21, sid = ) (Then)",
    "qxsidori : test_else_end",
    "qxsidori : test_else_end",
    "qxsrcaly : line = 1, src = e, typ = 22, sid = else",
    "qxsrcaly : line = 1, src = ;, typ = 32, sid = ; (Fi)",
    "qxsidori : test_contx_stme",
};

// The first three rows expect one and the same trace from -t, -tf and -ts. In the row of the
// replayed end a single closing brace gives two qxsrcaly lines, typ 31 for the block and typ 34
// for the loop, both with src = }, because the cursor stays on the brace until the loop has ended
// as well. In the last row y ends an if that it is no part of, hence src = y beside sid = ;
// (Fi-2).
const AnalysisCase kTraces[] = {
    {"-t traces structure tokens, post-actions and the else watch", "if (a) x; else y;\n",
     {"-t"}, kIfElseTrace, kIfElse},
    {"-tf traces the same", "if (a) x; else y;\n", {"-tf"}, kIfElseTrace, kIfElse},
    {"-ts traces the same", "if (a) x; else y;\n", {"-ts"}, kIfElseTrace, kIfElse},
    {"a replayed end keeps the cursor on its brace", "while (a) { x; }\n", {"-t"},
     {"qxsrcaly : line = 1, src = w, typ = 15, sid = while", "qxsidori : cont_cond",
      "qxsrcaly : line = 1, src =  , typ = 24, sid = do (Cycle)",
      "qxsrcaly : line = 1, src = {, typ = 11, sid = { (Begin)",
      "qxsrcaly : line = 1, src = }, typ = 31, sid = } (Bend)", "qxsidori : test_contx_end",
      "qxsrcaly : line = 1, src = }, typ = 34, sid = } (Do)", "qxsidori : test_contx_end"},
     {"struct root link=-1 i=1 b=1 e=0", "struct loop_beg link=0 i=1 b=1 e=0", "text '(a)'",
      "element 3 loop_beg loop_body", "struct block_beg link=0 i=0 b=1 e=0", "text 'x; '",
      "element 2 block_beg block_end", "element 2 loop_beg loop_end_brace", "end"}},
    {"the watch after a braced then branch ends the if", "if (a) { x; } y;\n", {"-t"},
     {"qxsrcaly : line = 1, src = i, typ = 12, sid = if", "qxsidori : cont_cond",
      "qxsrcaly : line = 1, src =  , typ = 21, sid = ) (Then)",
      "qxsrcaly : line = 1, src = {, typ = 11, sid = { (Begin)",
      "qxsrcaly : line = 1, src = }, typ = 31, sid = } (Bend)", "qxsidori : test_contx_end",
      "qxsidori : test_contx_stme", "qxsrcaly : line = 1, src = y, typ = 32, sid = ; (Fi-2)",
      "qxsidori : cont_fi", "qxsidori : test_contx_stme"},
     {"struct root link=-1 i=0 b=1 e=1", "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'",
      "struct then_form link=0 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
      "text 'x; '", "element 2 block_beg block_end", "element 2 kw_if fi_end_semi_2",
      "text 'y;\\n'", "end"}},
};

// A token that ends more than one structure is traced once for each. In the first row d ends the
// if and then the loop. In the second z ends two ifs, with test_else_end in between, since the
// outer if could still get an else. In the third one brace ends the if, the loop and the block;
// test_nest_end follows as long as the same brace has another structure to end, and test_contx_end
// follows the last.
const AnalysisCase kChainTraces[] = {
    {"the loop around an if the watch ended ends before the held token", "while (a) if (b) c; d;\n",
     {"-t"},
     {"qxsrcaly : line = 1, src = w, typ = 15, sid = while", "qxsidori : cont_cond",
      "qxsrcaly : line = 1, src =  , typ = 24, sid = do (Cycle)",
      "qxsrcaly : line = 1, src = i, typ = 12, sid = if", "qxsidori : cont_cond",
      "qxsrcaly : line = 1, src =  , typ = 21, sid = ) (Then)", "qxsidori : test_else_end",
      "qxsidori : test_else_end", "qxsrcaly : line = 1, src = d, typ = 32, sid = ; (Fi-2)",
      "qxsidori : cont_fi", "qxsidori : test_contx_stme",
      "qxsrcaly : line = 1, src = d, typ = 34, sid = ; (Do)", "qxsidori : test_contx_stme"},
     kWhileOverIf},
    {"an outer then branch watches the held token again", "{ if (a) if (b) x; z; }\n", {"-t"},
     {"qxsrcaly : line = 1, src = {, typ = 11, sid = { (Begin)",
      "qxsrcaly : line = 1, src = i, typ = 12, sid = if", "qxsidori : cont_cond",
      "qxsrcaly : line = 1, src =  , typ = 21, sid = ) (Then)",
      "qxsrcaly : line = 1, src = i, typ = 12, sid = if", "qxsidori : cont_cond",
      "qxsrcaly : line = 1, src =  , typ = 21, sid = ) (Then)", "qxsidori : test_else_end",
      "qxsidori : test_else_end", "qxsrcaly : line = 1, src = z, typ = 32, sid = ; (Fi-2)",
      "qxsidori : cont_fi", "qxsidori : test_contx_stme", "qxsidori : test_else_end",
      "qxsrcaly : line = 1, src = z, typ = 32, sid = ; (Fi-2)", "qxsidori : cont_fi",
      "qxsidori : test_contx_stme", "qxsrcaly : line = 1, src = }, typ = 31, sid = } (Bend)",
      "qxsidori : test_contx_end"},
     kIfInThen},
    {"a brace applied outward through a loop", "{ for (;;) if (a) x; }\n", {"-t"},
     {"qxsrcaly : line = 1, src = {, typ = 11, sid = { (Begin)",
      "qxsrcaly : line = 1, src = f, typ = 14, sid = for", "qxsidori : cont_cond",
      "qxsrcaly : line = 1, src =  , typ = 24, sid = do (Cycle)",
      "qxsrcaly : line = 1, src = i, typ = 12, sid = if", "qxsidori : cont_cond",
      "qxsrcaly : line = 1, src =  , typ = 21, sid = ) (Then)", "qxsidori : test_else_end",
      "qxsidori : test_else_end", "qxsrcaly : line = 1, src = }, typ = 32, sid = } (Fi-3)",
      "qxsidori : test_nest_end", "qxsrcaly : line = 1, src = }, typ = 34, sid = } (Do)",
      "qxsidori : test_nest_end", "qxsrcaly : line = 1, src = }, typ = 31, sid = } (Bend)",
      "qxsidori : test_contx_end"},
     kForOverIf},
};

// The records are the shared lists kWhileOverIf, kIfInThen and kForOverIf, which rows without -t
// use too. A row here thus fails when the order of the steps changes and also when tracing affects
// the workfile.
TEST(AnalysisCases, ChainTraces) {
  for (const AnalysisCase& c : kChainTraces) run_case(c);
}

// Trace lines are part of the console output, so run_case compares them together with the start
// and result lines around them. A step too many, too few or in another place fails the row.
TEST(AnalysisCases, Traces) {
  for (const AnalysisCase& c : kTraces) run_case(c);
}

// The row with zero bytes states its length of 8, since a plain literal would be cut at its first
// zero when it becomes a string. Its two zero bytes act like a run of blanks and arrive as the one
// blank in 'x; '. The bytes of the other rows are kept and appear as hex escapes in the decoded
// text.
const AnalysisCase kOddBytes[] = {
    {"bytes above 0x7F and DEL are text", "{ \x80\xff\x7f }\n", {}, {},
     block_text("\\x80\\xFF\\x7F ")},
    {"a zero byte is read as a blank", std::string("{ x;\0\0}\n", 8), {}, {}, block_text("x; ")},
    {"control characters are text", "{ \x01\x1b; }\n", {}, {}, block_text("\\x01\\x1B; ")},
};

// The odd bytes lie inside a block, so the records of block_text also show that none of them
// opened or closed a structure.
TEST(AnalysisCases, OddBytes) {
  for (const AnalysisCase& c : kOddBytes) run_case(c);
}

// A case whose full list of records would be too long to write out. The source is built by
// repetition, and the root record stands for the numbers carried up from all that lies below it.
struct BigCase {
  const char* name;
  std::string source;
  // The expected first record, in the same decoded form as the records of AnalysisCase.
  std::string root;
};

// One source is extreme in depth, the other in breadth. Blocks add nothing to the numbers, so
// 10,000 levels still give i=0 b=1 e=0 at the root, while each case label adds a branch and leads
// to b=10000. The cases do not go through run_case, because that compares the complete list of
// records.
TEST(AnalysisCases, DeepAndWideSources) {
  // The first source has 20,000 lines: opening braces on the first 10,000 and closing ones on the
  // rest, so that all blocks are open at the same time in the middle.
  const BigCase cases[] = {
      {"10,000 nested blocks", repeat("{\n", 10000) + repeat("}\n", 10000),
       "struct root link=-1 i=0 b=1 e=0"},
      {"a switch with 10,000 cases", "switch (a) {\n" + repeat("case 1: x;\n", 10000) + "}\n",
       "struct root link=-1 i=0 b=10000 e=0"},
  };
  for (const BigCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("prog.c", c.source);
    RunResult r = box.run({"prog.c", "-w", "-x"});
    // No message may stand between the start and the result lines: a structure reported as open or
    // not allowed would show up here.
    EXPECT_EQ(r.out, kStart + kGenerated + kNormalEnd);
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::string> records = decode_workfile(box.read("prog.wrk"));
    // An ASSERT, because front and back of an empty vector are undefined. It leaves the whole
    // test, so a case after the failing one does not run.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front(), c.root);
    // The closing record shows that the workfile was written to its end, beyond the point where
    // the outermost structure closes.
    EXPECT_EQ(records.back(), "end");
  }
}

}  // namespace
}  // namespace kelt::test
