// Whole runs through the analysis: a small C source, the command line, the
// console lines the analysis adds, and the workfile it leaves behind. Every
// expectation is worked out by hand from the analysis rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

const std::string kStart = "Structogramm Generator Version 2.13 started\n";
const std::string kGenerated = "Structogramm file 'prog.nas' generated\n";
const std::string kNormalEnd = "Structogramm Generator Version 2.13 normal end\n";
const std::string kAbnormal = "Structogramm Generator Version 2.13 abnormal termination\n";

struct AnalysisCase {
  const char* name;
  std::string source;
  std::vector<std::string> options;  // besides prog.c -w -x
  std::vector<std::string> console;  // lines between the start line and the result line
  // The workfile; empty when a structure is left open, since the run then
  // deletes it and ends abnormally.
  std::vector<std::string> records;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

void run_case(const AnalysisCase& c) {
  SCOPED_TRACE(c.name);
  Sandbox box;
  box.write("prog.c", c.source);
  std::vector<std::string> args = {"prog.c", "-w", "-x"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  RunResult r = box.run(args);
  bool open = c.records.empty();
  EXPECT_EQ(r.out, kStart + joined(c.console) + (open ? kAbnormal : kGenerated + kNormalEnd));
  EXPECT_EQ(r.exit_code, 0);
  if (open) {
    EXPECT_FALSE(box.exists("prog.wrk"));
  } else {
    EXPECT_EQ(decode_workfile(box.read("prog.wrk")), c.records);
  }
}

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
    {"an if inside a while body ends at the next statement", "while (a) if (b) c; d;\n", {},
     {},
     {"struct root link=-1 i=1 b=1 e=1", "struct loop_beg link=0 i=1 b=1 e=1", "text '(a)'",
      "element 3 loop_beg loop_body", "struct kw_if link=0 i=0 b=1 e=1", "text '(b)'",
      "struct then_form link=0 i=0 b=1 e=0", "text 'c; '", "element 2 kw_if fi_end_semi_2",
      "text 'd'", "element 2 loop_beg loop_end_semi", "end"}},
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
    {"a do body's call leaves the while condition open", "do f(x); while (a);\n", {},
     {"1 : 'do (Loop)' structure not completed"}, {}},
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

TEST(AnalysisCases, Structures) {
  for (const AnalysisCase& c : kStructures) run_case(c);
}

}  // namespace
}  // namespace kelt::test
