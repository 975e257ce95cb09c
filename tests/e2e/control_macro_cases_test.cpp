// Control macros (-m): inside a structure, a statement that begins with a
// name and its parenthesised arguments, followed by a '{' or the start of a
// statement, is drawn as a loop labelled with the name. Each source is run
// without and with -m; every expectation is worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/modern_harness.h"
#include "e2e/picture.h"

namespace kelt::test {
namespace {

// A block that holds the text, then a block that holds 'x; '.
std::vector<std::string> text_then_block(const std::string& text) {
  // The text goes between the quotes as it is, so a caller writes it the way decoded records show
  // it: a line end as a backslash and an n, no indentation behind it, and the blank in front of
  // the inner '{' kept, as in 'm(a) '. Without -m this is what '{ m(a) { x; } }' gives: the name
  // and its arguments are plain text, the block stands on its own, and i stays 0 since no loop is
  // nested. The two equal element records close the inner block, then the outer one.
  return {"struct root link=-1 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
          "text '" + text + "'", "struct block_beg link=0 i=0 b=1 e=0", "text 'x; '",
          "element 2 block_beg block_end", "element 2 block_beg block_end", "end"};
}

// A block that holds only the text.
std::vector<std::string> block_text(const std::string& text) {
  // The blank behind '{' is dropped but the one before '}' belongs to the text, so '{ m(a) x; y;
  // }' needs the argument 'm(a) x; y; ' with its last blank. This is the usual result where no
  // loop is recognised: the statements, calls included, run together into one text record.
  return {"struct root link=-1 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
          "text '" + text + "'", "element 2 block_beg block_end", "end"};
}

// '{ m(a) { x; } }' with -m: the loop of m holds the block.
const std::vector<std::string> kLoopAroundBlock = {
    "struct root link=-1 i=1 b=1 e=0",    "struct block_beg link=0 i=1 b=1 e=0",
    "struct macro_beg link=0 i=1 b=1 e=0", "text 'm'",
    "text '(a)'",                          "element 3 macro_beg macro_body",
    "struct block_beg link=0 i=0 b=1 e=0", "text 'x; '",
    "element 2 block_beg block_end",       "element 2 macro_beg loop_end_brace",
    "element 2 block_beg block_end",       "end"};

// A loop of m around the statement 'x', then 'y; '.
const std::vector<std::string> kLoopAroundStatement = {
    "struct root link=-1 i=1 b=1 e=0",    "struct block_beg link=0 i=1 b=1 e=0",
    "struct macro_beg link=0 i=1 b=1 e=0", "text 'm'",
    "text '(a)'",                          "element 3 macro_beg macro_body",
    "text 'x'",                            "element 2 macro_beg loop_end_semi",
    "text 'y; '",                          "element 2 block_beg block_end",
    "end"};

// A row holds a name, the source, extra options, then the outcome without -m and the one with it;
// an outcome is the list of messages, then the records. In the records, i is the depth of nested
// loops: '{ m(a) n(b) x; }' has i=2 outside, i=1 at n, and its single ';' writes two loop_end_semi
// records. A body that is a statement loses its ';' ('x'), while a block keeps it ('x; ') and the
// loop ends with loop_end_brace.
const ModernCase kBodies[] = {
    {"a block as the body", "{ m(a) { x; } }\n", {}, {{}, text_then_block("m(a) ")},
     {{}, kLoopAroundBlock}},
    {"one statement as the body; the next one follows the loop", "{ m(a) x; y; }\n", {},
     {{}, block_text("m(a) x; y; ")}, {{}, kLoopAroundStatement}},
    {"the body on the next line, the arguments over two lines",
     "{\n\tm(a,\n\t  b)\n\t\tx;\n\ty;\n}\n", {}, {{}, block_text("m(a,\\nb)\\nx;\\ny;\\n")},
     {{},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct macro_beg link=0 i=1 b=1 e=0", "text 'm'", "text '(a,\\nb)'",
       "element 3 macro_beg macro_body", "text 'x'", "element 2 macro_beg loop_end_semi",
       "text 'y;\\n'", "element 2 block_beg block_end", "end"}}},
    {"blanks and a line end between the name and its '(' are dropped",
     "{ m \n (a) x; y; }\n", {}, {{}, block_text("m\\n(a) x; y; ")}, {{}, kLoopAroundStatement}},
    {"a comment between the arguments and the body goes into the body",
     "{ m(a) /* all */ { x; } }\n", {}, {{}, text_then_block("m(a) * all  ")},
     {{},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct macro_beg link=0 i=1 b=1 e=0", "text 'm'", "text '(a)'",
       "element 3 macro_beg macro_body", "text '* all  '", "struct block_beg link=0 i=0 b=1 e=0",
       "text 'x; '", "element 2 block_beg block_end", "element 2 macro_beg loop_end_brace",
       "element 2 block_beg block_end", "end"}}},
    {"a '=' in the arguments does not make the brace text", "{ m(a == b) { x; } }\n", {},
     {{"1 : '}  (unrel)' structure not allowed here"}, block_text("m(a == b) { x; ")},
     {{},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct macro_beg link=0 i=1 b=1 e=0", "text 'm'", "text '(a == b)'",
       "element 3 macro_beg macro_body", "struct block_beg link=0 i=0 b=1 e=0", "text 'x; '",
       "element 2 block_beg block_end", "element 2 macro_beg loop_end_brace",
       "element 2 block_beg block_end", "end"}}},
    {"return begins a statement", "{ m(a) return; }\n", {}, {{}, block_text("m(a) return; ")},
     {{},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct macro_beg link=0 i=1 b=1 e=0", "text 'm'", "text '(a)'",
       "element 3 macro_beg macro_body", "text 'return'", "element 2 macro_beg loop_end_semi",
       "element 2 block_beg block_end", "end"}}},
    {"nested control macros end at the same ';'", "{ m(a) n(b) x; }\n", {},
     {{}, block_text("m(a) n(b) x; ")},
     {{},
      {"struct root link=-1 i=2 b=1 e=0", "struct block_beg link=0 i=2 b=1 e=0",
       "struct macro_beg link=0 i=2 b=1 e=0", "text 'm'", "text '(a)'",
       "element 3 macro_beg macro_body", "struct macro_beg link=0 i=1 b=1 e=0", "text 'n'",
       "text '(b)'", "element 3 macro_beg macro_body", "text 'x'",
       "element 2 macro_beg loop_end_semi", "element 2 macro_beg loop_end_semi",
       "element 2 block_beg block_end", "end"}}},
    {"an if with else as the body", "{ m(a) if (b) x; else y; z; }\n", {},
     {{},
      {"struct root link=-1 i=0 b=2 e=0", "struct block_beg link=0 i=0 b=2 e=0",
       "text 'm(a) '", "struct kw_if link=0 i=0 b=2 e=0", "text '(b)'",
       "struct then_form link=0 i=0 b=1 e=0", "text 'x; '", "struct kw_else link=0 i=0 b=1 e=0",
       "text 'y'", "element 2 kw_if fi_end_semi", "text 'z; '", "element 2 block_beg block_end",
       "end"}},
     {{},
      {"struct root link=-1 i=1 b=2 e=0", "struct block_beg link=0 i=1 b=2 e=0",
       "struct macro_beg link=0 i=1 b=2 e=0", "text 'm'", "text '(a)'",
       "element 3 macro_beg macro_body", "struct kw_if link=0 i=0 b=2 e=0", "text '(b)'",
       "struct then_form link=0 i=0 b=1 e=0", "text 'x; '", "struct kw_else link=0 i=0 b=1 e=0",
       "text 'y'", "element 2 kw_if fi_end_semi", "element 2 macro_beg loop_end_semi",
       "text 'z; '", "element 2 block_beg block_end", "end"}}},
    {"the statement behind a case label", "switch (c) { case 1: m(a) x; }\n", {},
     {{},
      {"struct root link=-1 i=0 b=1 e=0", "struct kw_switch link=37 i=0 b=1 e=0", "text '(c) '",
       "struct kw_case link=0 i=0 b=1 e=0", "text '1: m(a) x; '",
       "element 2 kw_switch switch_end_brace", "end"}},
     {{},
      {"struct root link=-1 i=1 b=1 e=0", "struct kw_switch link=37 i=1 b=1 e=0", "text '(c) '",
       "struct kw_case link=0 i=1 b=1 e=0", "text '1: '", "struct macro_beg link=0 i=1 b=1 e=0",
       "text 'm'", "text '(a)'", "element 3 macro_beg macro_body", "text 'x'",
       "element 2 macro_beg loop_end_semi", "element 2 kw_switch switch_end_brace", "end"}}},
    {"the statement behind a later default label, whose colon is not copied",
     "switch (c) { case 1: x; default: m(a) y; }\n", {},
     {{},
      {"struct root link=-1 i=0 b=2 e=0", "struct kw_switch link=37 i=0 b=2 e=0", "text '(c) '",
       "struct kw_case link=61 i=0 b=1 e=0", "text '1: x; '", "struct kw_default link=0 i=0 b=1 e=0",
       "text 'm(a) y; '", "element 2 kw_switch switch_end_brace", "end"}},
     {{},
      {"struct root link=-1 i=1 b=2 e=0", "struct kw_switch link=37 i=1 b=2 e=0", "text '(c) '",
       "struct kw_case link=61 i=0 b=1 e=0", "text '1: x; '", "struct kw_default link=0 i=1 b=1 e=0",
       "struct macro_beg link=0 i=1 b=1 e=0", "text 'm'", "text '(a)'",
       "element 3 macro_beg macro_body", "text 'y'", "element 2 macro_beg loop_end_semi",
       "element 2 kw_switch switch_end_brace", "end"}}},
    {"the statement behind a goto label", "{ out: m(a) x; }\n", {},
     {{}, block_text("out: m(a) x; ")},
     {{},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0", "text 'out: '",
       "struct macro_beg link=0 i=1 b=1 e=0", "text 'm'", "text '(a)'",
       "element 3 macro_beg macro_body", "text 'x'", "element 2 macro_beg loop_end_semi",
       "element 2 block_beg block_end", "end"}}},
    {"the then statement of an if, and its else", "{ if (a) m(b); else y; }\n", {},
     {{},
      {"struct root link=-1 i=0 b=2 e=0", "struct block_beg link=0 i=0 b=2 e=0",
       "struct kw_if link=0 i=0 b=2 e=0", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
       "text 'm(b); '", "struct kw_else link=0 i=0 b=1 e=0", "text 'y'",
       "element 2 kw_if fi_end_semi", "element 2 block_beg block_end", "end"}},
     {{},
      {"struct root link=-1 i=0 b=2 e=0", "struct block_beg link=0 i=0 b=2 e=0",
       "struct kw_if link=0 i=0 b=2 e=0", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
       "text 'm(b); '", "struct kw_else link=0 i=0 b=1 e=0", "text 'y'",
       "element 2 kw_if fi_end_semi", "element 2 block_beg block_end", "end"}}},
    // PNG_UNUSED(a) PNG_UNUSED(b) }: the second call is the first one's body,
    // and the '}' ends that loop and the block
    {"statement macros without their ';' before a '}'", "{\nA(a) B(b) }\n", {},
     {{}, block_text("A(a) B(b) ")},
     {{},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct macro_beg link=0 i=1 b=1 e=0", "text 'A'", "text '(a)'",
       "element 3 macro_beg macro_body", "text 'B(b) '", "element 2 macro_beg loop_end_brace",
       "element 2 block_beg block_end", "end"}}},
    {"at the top level the block is a function body", "m(a) { x; }\n", {},
     {{}, {"struct root link=-1 i=0 b=1 e=0", "text 'm(a) '", "struct block_beg link=0 i=0 b=1 e=0",
           "text 'x; '", "element 2 block_beg block_end", "end"}},
     {{}, {"struct root link=-1 i=0 b=1 e=0", "text 'm(a) '", "struct block_beg link=0 i=0 b=1 e=0",
           "text 'x; '", "element 2 block_beg block_end", "end"}}},
    {"-t traces the loop like any structure", "{ m(a) x; }\n", {"-t"},
     {{"qxsrcaly : line = 1, src = {, typ = 11, sid = { (Begin)",
       "qxsrcaly : line = 1, src = }, typ = 31, sid = } (Bend)", "qxsidori : test_contx_end"},
      block_text("m(a) x; ")},
     {{"qxsrcaly : line = 1, src = {, typ = 11, sid = { (Begin)",
       "qxsrcaly : line = 1, src = x, typ = 17, sid = macro (Loop)", "qxsidori : cont_macro",
       "qxsrcaly : line = 1, src = x, typ = 24, sid = do (Cycle)", "qxsidori : cont_macro_body",
       "qxsrcaly : line = 1, src = ;, typ = 34, sid = ; (Do)", "qxsidori : test_contx_stme",
       "qxsrcaly : line = 1, src = }, typ = 31, sid = } (Bend)", "qxsidori : test_contx_end"},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct macro_beg link=0 i=1 b=1 e=0", "text 'm'", "text '(a)'",
       "element 3 macro_beg macro_body", "text 'x'", "element 2 macro_beg loop_end_semi",
       "element 2 block_beg block_end", "end"}}},
    {"a call followed by ';' traces nothing more", "{ f(a); }\n", {"-t"},
     {{"qxsrcaly : line = 1, src = {, typ = 11, sid = { (Begin)",
       "qxsrcaly : line = 1, src = }, typ = 31, sid = } (Bend)", "qxsidori : test_contx_end"},
      block_text("f(a); ")},
     {{"qxsrcaly : line = 1, src = {, typ = 11, sid = { (Begin)",
       "qxsrcaly : line = 1, src = }, typ = 31, sid = } (Bend)", "qxsidori : test_contx_end"},
      block_text("f(a); ")}},
};

// A row with two different outcomes pins what -m changes. One with equal outcomes, such as 'm(b);'
// as a then statement or 'm(a) { x; }' at the top level, pins that -m leaves the source alone.
TEST(ControlMacros, Bodies) {
  for (const ModernCase& c : kBodies) run_both(c);
}

// The names that take parentheses without being control macros, and
// keywords, which are no names.
TEST(ControlMacros, NamesThatAreNone) {
  // Each name takes the place of m in the first source of kBodies, where m does become a loop.
  // Only the name differs, so a name that is wrongly accepted shows up as a macro_beg record with
  // -m.
  for (const char* name : {"__m", "__attribute__", "sizeof", "typeof", "alignof", "_Alignof",
                           "_Alignas", "_Static_assert", "static_assert", "_Generic", "asm",
                           "defined", "return", "int", "_Bool"}) {
    // One string serves the source and the expected text, so the two cannot drift apart. Its last
    // blank is needed, because the blank before the '{' is kept in the text record: sizeof gives
    // 'sizeof(a) '.
    std::string text = std::string(name) + "(a) ";
    // A '{' is used as the follower since it is the one that admits the most: kArguments shows
    // that arguments with a ';' make a loop only before a '{'. Whatever keeps the loop away here
    // is therefore the name itself. Both outcomes are the same, with no messages.
    run_both({name, "{ " + text + "{ x; } }\n", {}, {{}, text_then_block(text)},
              {{}, text_then_block(text)}});
  }
}

// What follows the ')', or how the statement begins, tells that no body
// follows: with -m, the work file is that of the run without it.
struct SameCase {
  // Also the name of the ModernCase that NoBodyFollows builds from the row. It points to a string
  // literal, so nothing has to own or free it.
  const char* name;
  // The complete program text. The outer braces matter: at the top level a name with arguments is
  // not taken for a control macro anyway, so a row without them would prove nothing about what
  // follows the ')'.
  std::string source;
  // One list for both runs, and no messages are expected in either. A source whose result depends
  // on -m cannot be written as a SameCase; it belongs in a ModernCase table.
  std::vector<std::string> records;
};

// Where i=1 appears here, it comes from the for or do loop in the source and not from m. In '{ do
// m(a) while (b); }' the while could begin a statement elsewhere, but with a do loop open it is
// that loop's foot, so 'm(a) ' stays text. A comment between the name and its '(' prevents the
// loop, whereas kBodies shows that blanks and a line end there do not, and that a comment behind
// the arguments moves into the body.
const SameCase kNotFollowed[] = {
    {"a ';'", "{ m(a); { x; } }\n", text_then_block("m(a); ")},
    {"an operator", "{ m(a) + b; }\n", block_text("m(a) + b; ")},
    {"'[', '.' and '->'", "{ m(a)[0] = 1; m(b).c = 2; m(d)->e = 3; }\n",
     block_text("m(a)[0] = 1; m(b).c = 2; m(d)->e = 3; ")},
    {"a ','", "{ m(a), n(b); }\n", block_text("m(a), n(b); ")},
    {"a literal", "{ m(a) \"s\"; }\n", block_text("m(a) \"s\"; ")},
    {"a ')', in the header of a for loop", "{ for (;; m(a)) x; }\n",
     {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
      "struct kw_for link=0 i=1 b=1 e=0", "text '(;; m(a))'", "element 3 kw_for loop_body",
      "text 'x'", "element 2 kw_for loop_end_semi", "element 2 block_beg block_end", "end"}},
    {"the while of a do loop", "{ do m(a) while (b); }\n",
     {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
      "struct doloop_beg link=0 i=1 b=1 e=0", "element 3 doloop_beg doloop_beg",
      "text 'm(a) '", "element 7 doloop_beg doloop_while", "text '(b)'",
      "element 2 doloop_beg doloop_end_semi", "element 2 block_beg block_end", "end"}},
    {"an assignment before the call", "{ x = f(a) y; }\n", block_text("x = f(a) y; ")},
    {"a cast before the call", "{ (void)f(a) y; }\n", block_text("(void)f(a) y; ")},
    {"a declaration", "{ int n = f(a) y; }\n", block_text("int n = f(a) y; ")},
    {"a cast behind return", "{ return (u32) x; }\n", block_text("return (u32) x; ")},
    {"a declaration behind the call", "{ m(a) int n; }\n", block_text("m(a) int n; ")},
    {"a comment between the name and its '('", "{ m /* c */ (a) { x; } }\n",
     text_then_block("m * c  (a) ")},
};

// These rows are the counterpart of kBodies: they fail when recognition becomes too eager, the
// other table when it becomes too strict. A change to what may follow the ')' has to be checked
// against both.
TEST(ControlMacros, NoBodyFollows) {
  // The records are handed over twice, once for each run, which is what states that -m makes no
  // difference to the row.
  for (const SameCase& c : kNotFollowed)
    run_both({c.name, c.source, {}, {{}, c.records}, {{}, c.records}});
}

// '{ do { x; } m(a); y; }' with -m: the name and its arguments stand at the
// do loop's foot in place of its while and condition.
const std::vector<std::string> kDoEndedByMacro = {
    "struct root link=-1 i=1 b=1 e=0",     "struct block_beg link=0 i=1 b=1 e=0",
    "struct doloop_beg link=0 i=1 b=1 e=0", "element 3 doloop_beg doloop_beg",
    "struct block_beg link=0 i=0 b=1 e=0", "text 'x; '",
    "element 2 block_beg block_end",       "element 7 doloop_beg doloop_macro",
    "text 'm'",                            "text '(a)'",
    "element 2 doloop_beg doloop_end_semi", "text 'y; '",
    "element 2 block_beg block_end",       "end"};

// Without -m the '}' after the text waits for the do loop's while.
const Outcome kDoOpen = {{"1 : '}  (unrel)' structure not allowed here",
                          "1 : 'do (Loop)' structure not completed",
                          "1 : '{ (Begin)' structure not completed"},
                         {}};

// A do loop's block followed by a name, its arguments and ';' (R6).
const ModernCase kDoFeet[] = {
    {"the name and its arguments end the loop", "{ do { x; } m(a); y; }\n", {}, kDoOpen,
     {{}, kDoEndedByMacro}},
    {"over lines, with blanks between the name and its '('",
     "{\ndo {\nx;\n}\nwhile_each_thread (p,\n t);\n}\n", {},
     {{"7 : '}  (unrel)' structure not allowed here", "2 : 'do (Loop)' structure not completed",
       "1 : '{ (Begin)' structure not completed"},
      {}},
     {{},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct doloop_beg link=0 i=1 b=1 e=0", "element 3 doloop_beg doloop_beg",
       "struct block_beg link=0 i=0 b=1 e=0", "text 'x;\\n'", "element 2 block_beg block_end",
       "element 7 doloop_beg doloop_macro", "text 'while_each_thread'", "text '(p,\\nt)'",
       "element 2 doloop_beg doloop_end_semi", "element 2 block_beg block_end", "end"}}},
    {"-t traces the foot", "{ do { x; } m(a); }\n", {"-t"},
     {{"qxsrcaly : line = 1, src = {, typ = 11, sid = { (Begin)",
       "qxsrcaly : line = 1, src = d, typ = 16, sid = do (Loop)",
       "qxsrcaly : line = 1, src = {, typ = 11, sid = { (Begin)",
       "qxsrcaly : line = 1, src = }, typ = 31, sid = } (Bend)", "qxsidori : test_contx_end",
       "qxsrcaly : line = 1, src = }, typ = 31, sid = }  (unrel)",
       "1 : '}  (unrel)' structure not allowed here", "1 : 'do (Loop)' structure not completed",
       "1 : '{ (Begin)' structure not completed"},
      {}},
     {{"qxsrcaly : line = 1, src = {, typ = 11, sid = { (Begin)",
       "qxsrcaly : line = 1, src = d, typ = 16, sid = do (Loop)",
       "qxsrcaly : line = 1, src = {, typ = 11, sid = { (Begin)",
       "qxsrcaly : line = 1, src = }, typ = 31, sid = } (Bend)", "qxsidori : test_contx_end",
       "qxsrcaly : line = 1, src = ;, typ = 28, sid = macro (While)", "qxsidori : cont_do_macro",
       "qxsrcaly : line = 1, src = ;, typ = 35, sid = ; (Loop)", "qxsidori : test_contx_stme",
       "qxsrcaly : line = 1, src = }, typ = 31, sid = } (Bend)", "qxsidori : test_contx_end"},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct doloop_beg link=0 i=1 b=1 e=0", "element 3 doloop_beg doloop_beg",
       "struct block_beg link=0 i=0 b=1 e=0", "text 'x; '", "element 2 block_beg block_end",
       "element 7 doloop_beg doloop_macro", "text 'm'", "text '(a)'",
       "element 2 doloop_beg doloop_end_semi", "element 2 block_beg block_end", "end"}}},
};

TEST(ControlMacros, DoLoopEndedByAMacro) {
  for (const ModernCase& c : kDoFeet) run_both(c);
}

// Behind a do loop's block anything else ends no loop: the source stays
// open with and without -m.
TEST(ControlMacros, DoLoopNotEndedByAMacro) {
  // Each tail departs from 'm(a);' in one respect: an operator, an index or a statement behind the
  // ')', a name that is excluded, or a comment before the '('. The tail 'm(a) y;' would be a loop
  // of its own inside a plain block, but behind a do loop's block it neither starts a loop nor
  // ends the open one.
  for (const char* tail : {"m(a) + 1;", "sizeof(a);", "m(a) y;", "m(a)[0];", "m /* c */ (a);"}) {
    std::string source = std::string("{ do { x; } ") + tail + " }\n";
    // The tail doubles as the name of the case. kDoOpen for both runs means that -m must report
    // exactly what the run without it reports.
    run_both({tail, source, {}, kDoOpen, kDoOpen});
  }
  // The macro can end the loop only behind the '}' of a block. After 'do x;' the call is not taken
  // as the foot, so the loop remains open and the three messages are the same with and without -m.
  run_both({"a body without braces", "{ do x; m(a); }\n", {},
            {{"1 : '}  (unrel)' structure not allowed here",
              "1 : 'do (Loop)' structure not completed", "1 : '{ (Begin)' structure not completed"},
             {}},
            {{"1 : '}  (unrel)' structure not allowed here",
              "1 : 'do (Loop)' structure not completed", "1 : '{ (Begin)' structure not completed"},
             {}}});
}

// The foot as -f draws it at 40 columns, and in the picture as the while of
// a do loop, with the name in place of 'while'.
TEST(ControlMacros, DoLoopEndedByAMacroDrawn) {
  // The name stands on the line of the closing brace with no blank before its '(', the usual way
  // to write such a foot. The whole function is given so that the drawing also has a head box.
  const std::string source = "void f(void)\n{\n\tdo {\n\t\tx = 1;\n\t} while_each_thread(p, t);\n}\n";
  // The same rows are the expectation for the character drawing and, further down, for the texts
  // of the picture, so both outputs are held to one layout. The foot has two blanks between the
  // name and the arguments although the source has none, and it stands below the body, where a do
  // loop has its condition.
  std::vector<std::string> rows = {
      "  +---------------------------------+",
      "  | void f(void)                    |",
      "  +---------------------------------+",
      "  | do (Loop)                       |",
      "  |  +------------------------------+",
      "  |  | x = 1;                       |",
      "  |  +------------------------------+",
      "  | while_each_thread  (p, t)       |",
      "  +---------------------------------+",
  };
  // The extra option is passed as a list of its own; without -m this source would not be drawn at
  // all, since its do loop would stay open.
  expect_drawing_at_40(source, {"-m"}, rows);
  Sandbox box;
  box.write("prog.c", source);
  // The width given with -p40 has to agree with the rows, because text_faults below compares the
  // picture with them. A change to one calls for a change to the other.
  RunResult r = box.run({"-v", "-x", "-p40", "-m", "-g", "prog.c"});
  EXPECT_EQ(r.out, kGenerated);
  Picture p = read_picture(box.read("prog.svg"));
  // EXPECT is used and not ASSERT, so the two checks below still run and report after an
  // unreadable picture. Look at this message first in that case, as the later ones may only follow
  // from it.
  EXPECT_EQ(p.error, "");
  // The list of faults is compared with an empty list instead of testing its size, so that a
  // failure prints the faults themselves.
  EXPECT_EQ(geometry_faults(p), std::vector<std::string>{});
  EXPECT_EQ(text_faults(p, rows), std::vector<std::string>{});
}

// What the arguments hold: a ';' makes a control macro only before a '{',
// a statement keyword none at all.
const ModernCase kArguments[] = {
    {"a ';' before a '{'", "{ m(i = 0; i < n; i++) { x; } }\n", {},
     {{}, text_then_block("m(i = 0; i < n; i++) ")},
     {{},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct macro_beg link=0 i=1 b=1 e=0", "text 'm'", "text '(i = 0; i < n; i++)'",
       "element 3 macro_beg macro_body", "struct block_beg link=0 i=0 b=1 e=0", "text 'x; '",
       "element 2 block_beg block_end", "element 2 macro_beg loop_end_brace",
       "element 2 block_beg block_end", "end"}}},
    {"a ';' before a statement", "{ DEB(x;) y; DEBUG2(f(a);) z; }\n", {},
     {{}, block_text("DEB(x;) y; DEBUG2(f(a);) z; ")},
     {{}, block_text("DEB(x;) y; DEBUG2(f(a);) z; ")}},
    // without -m the ';' in the parentheses ends the then branch
    {"a ';' in the arguments of a then statement", "{ if (a) D(x; y); z; }\n", {},
     {{},
      {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1",
       "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
       "text 'D(x; '", "element 2 kw_if fi_end_semi_2", "text 'y); z; '",
       "element 2 block_beg block_end", "end"}},
     {{},
      {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1",
       "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
       "text 'D(x; y); '", "element 2 kw_if fi_end_semi_2", "text 'z; '",
       "element 2 block_beg block_end", "end"}}},
    {"a statement keyword", "{ guard(m, return -1, &l) { x; } }\n", {},
     {{}, text_then_block("guard(m, return -1, &l) ")},
     {{}, text_then_block("guard(m, return -1, &l) ")}},
};

// The third row shows that -m matters even where no loop is drawn. In 'if (a) D(x; y); z;' the
// whole call 'D(x; y); ' becomes the then statement with -m, and 'z; ' follows the if; without it
// the branch is cut down to 'D(x; ' and 'y); z; ' is left over. The statement keyword is tested
// before a '{', where a ';' in the arguments would still have been accepted.
TEST(ControlMacros, Arguments) {
  for (const ModernCase& c : kArguments) run_both(c);
}

// Form feeds are blanks between the tokens, the comment behind the body's
// '{' stays as behind a while loop's, a do loop may be the body, and a loop
// left open is reported at the line of its name.
const ModernCase kAroundTheHead[] = {
    {"a form feed before the '(' and before the name", "{ B\f(a) g(b); x;\f m(a) y; }\n", {},
     {{}, block_text("B\\x0C(a) g(b); x;\\x0C m(a) y; ")},
     {{},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct macro_beg link=0 i=1 b=1 e=0", "text 'B'", "text '(a)'",
       "element 3 macro_beg macro_body", "text 'g(b)'", "element 2 macro_beg loop_end_semi",
       "text 'x;\\x0C '", "struct macro_beg link=0 i=1 b=1 e=0", "text 'm'", "text '(a)'",
       "element 3 macro_beg macro_body", "text 'y'", "element 2 macro_beg loop_end_semi",
       "element 2 block_beg block_end", "end"}}},
    {"a comment behind the body's '{' on a line of its own", "{\nD(a)\n{ /* c */\nx;\n}\n}\n", {},
     {{},
      {"struct root link=-1 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
       "text 'D(a)\\n'", "struct block_beg link=0 i=0 b=1 e=0", "text '* c \\nx;\\n'",
       "element 2 block_beg block_end", "element 2 block_beg block_end", "end"}},
     {{},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct macro_beg link=0 i=1 b=1 e=0", "text 'D'", "text '(a)'",
       "element 3 macro_beg macro_body", "struct block_beg link=0 i=0 b=1 e=0",
       "text '* c \\nx;\\n'", "element 2 block_beg block_end", "element 2 macro_beg loop_end_brace",
       "element 2 block_beg block_end", "end"}}},
    {"a do loop as the body", "{ while (a) B(x) do y; while (z); }\n", {},
     {{"1 : 'do (Cycle)' structure not allowed here"},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct loop_beg link=0 i=1 b=1 e=0", "text '(a)'", "element 3 loop_beg loop_body",
       "text 'B(x) y'", "element 2 loop_beg loop_end_semi", "struct loop_beg link=0 i=1 b=1 e=0",
       "text '(z)'", "element 3 loop_beg loop_body", "element 2 loop_beg loop_end_semi",
       "element 2 block_beg block_end", "end"}},
     {{},
      {"struct root link=-1 i=3 b=1 e=0", "struct block_beg link=0 i=3 b=1 e=0",
       "struct loop_beg link=0 i=3 b=1 e=0", "text '(a)'", "element 3 loop_beg loop_body",
       "struct macro_beg link=0 i=2 b=1 e=0", "text 'B'", "text '(x)'",
       "element 3 macro_beg macro_body", "struct doloop_beg link=0 i=1 b=1 e=0",
       "element 3 doloop_beg doloop_beg", "text 'y; '", "element 7 doloop_beg doloop_while",
       "text '(z)'", "element 2 doloop_beg doloop_end_semi", "element 2 macro_beg loop_end_semi",
       "element 2 loop_beg loop_end_semi", "element 2 block_beg block_end", "end"}}},
    {"a loop left open", "{\nscoped_guard(mutex,\n&l)\n{\nx;\n", {},
     {{"4 : '{ (Begin)' structure not completed", "1 : '{ (Begin)' structure not completed"}, {}},
     {{"4 : '{ (Begin)' structure not completed", "2 : 'macro (Loop)' structure not completed",
       "1 : '{ (Begin)' structure not completed"},
      {}}},
};

TEST(ControlMacros, AroundTheHead) {
  for (const ModernCase& c : kAroundTheHead) run_both(c);
}

// The work file records of source, run with -m, from the loop of the
// control macro named name on; empty when there is none.
std::vector<std::string> from_the_loop(const std::string& source, const std::string& name) {
  // Each call has a sandbox of its own, so a work file left by an earlier length of comment can
  // never be read in place of the new one.
  Sandbox box;
  box.write("prog.c", source);
  RunResult r = box.run({"-v", "-w", "-x", "-m", "prog.c"});
  // An ASSERT cannot be used here, since googletest's fatal checks return without a value and this
  // function returns a vector. After a failed run the code therefore goes on to read the work
  // file.
  EXPECT_EQ(r.out, kGenerated);
  std::vector<std::string> records = decode_workfile(box.read("prog.wrk"));
  // The name is not part of the macro_beg record but of the text record right behind it, so two
  // neighbours are tested together. Comparing i + 1 with the size keeps the second access in range
  // and also holds for an empty list, where size() - 1 would wrap around. The first match wins,
  // and everything in front of it is cut off.
  for (size_t i = 0; i + 1 < records.size(); ++i)
    if (records[i].starts_with("struct macro_beg") && records[i + 1] == "text '" + name + "'")
      return {records.begin() + static_cast<std::ptrdiff_t>(i), records.end()};
  // Being empty is a regular answer, which LongerThanARecord expects. A caller that indexes the
  // result has to check its size first.
  return {};
}

// A comment of two lines, 1001 + n characters long, none of its lines cut
// by the reader's pieces of 1999.
std::string long_comment(size_t n) {
  return "/*" + std::string(1000, 'a') + "\n" + std::string(n - 1000, 'a') + "*/";
}

// Where a work file record ends (1997 characters of text each) does not
// change what is a control macro: comments of every length around a record
// put the name, its arguments or the comment behind them across the end.
TEST(ControlMacros, WhereARecordEnds) {
  // The comment and the line end behind it take n + 3 characters of the record. At n = 1985 that
  // is 1988, so 'm(x)' still fits in front of the limit of 1997; at n = 1993 the m is the last
  // character that fits and its '(' falls behind the end; from n = 1994 on the comment alone fills
  // the record. The range thus moves the limit through every position of the head.
  for (size_t n = 1985; n <= 2000; ++n) {
    // Adds n to the message of a failure inside this pass; the expected records are the same for
    // every length and would not tell which one failed.
    SCOPED_TRACE(n);
    // The long comment stands before the name, so the text records it is split into come before
    // the loop and are dropped by from_the_loop. That is why one expectation fits all lengths.
    std::vector<std::string> loop = from_the_loop("{\n" + long_comment(n) + "\nm(x) { y; }\n}\n", "m");
    EXPECT_EQ(loop, (std::vector<std::string>{
                        "struct macro_beg link=0 i=1 b=1 e=0", "text 'm'", "text '(x)'",
                        "element 3 macro_beg macro_body", "struct block_beg link=0 i=0 b=1 e=0",
                        "text 'y; '", "element 2 block_beg block_end",
                        "element 2 macro_beg loop_end_brace", "element 2 block_beg block_end",
                        "end"}));
  }
  // 'x = 1; ' puts the record's end into the comment; the name, the
  // arguments and the comment, 8 characters more than n, fit one record
  for (size_t n = 1975; n <= 1989; ++n) {
    // The upper bound is the largest n that fits: 'A(x) ', the comment and the blank behind it
    // take 5 + (n + 2) + 1 characters, which is 1997 for n = 1989. A larger n belongs in
    // LongerThanARecord.
    SCOPED_TRACE(n);
    // Here the comment stands behind the arguments and so becomes part of the loop's body,
    // together with 'B(y)'. How that text is divided into records depends on n, so the checks
    // below look only at the two ends of the list.
    std::vector<std::string> loop = from_the_loop("{ x = 1; A(x) " + long_comment(n) + " B(y); }\n", "A");
    // Fatal, because the accesses below would run out of range on the empty list that
    // from_the_loop returns when it finds no loop.
    ASSERT_GE(loop.size(), 4u);
    EXPECT_EQ(loop[2], "text '(x)'");
    EXPECT_EQ(loop[3], "element 3 macro_beg macro_body");
    // Counted from the back, since the number of text records in the body may vary. The last
    // record is 'end', the one before it closes the block, and the third from the end closes the
    // loop.
    EXPECT_EQ(loop.end()[-3], "element 2 macro_beg loop_end_semi");
  }
}

// A name whose arguments and the comments behind them are longer than one
// record is no control macro, wherever the record ends.
TEST(ControlMacros, LongerThanARecord) {
  // The two prefixes give the head two different positions in the record. The result must be the
  // same, as the length of the head decides and not the place where it starts.
  for (const char* before : {"", "x = 1; "}) {
    // With n = 1995 the name, the arguments, the comment and the blank take 2003 characters, 6
    // more than a record holds. The first piece is made a std::string because two character
    // pointers cannot be added.
    std::string source = std::string("{ ") + before + "A(x) " + long_comment(1995) + " B(y); }\n";
    // The prefix is added to the message, as it is the only thing that tells the two passes apart;
    // for the first pass it is empty.
    EXPECT_EQ(from_the_loop(source, "A"), std::vector<std::string>{}) << before;
  }
}

// Two loops one below the other cover both kinds of body, a block and a single statement on the
// next line. The comment in front of the function is there to show that it is drawn in the head
// box. Both drawing and listing use this text, so a change here affects the rows and the numbers
// below.
const std::string kFunction =
    "/* walks the list */\nint walk(struct list *h)\n{\n\tlist_for_each(p, h) {\n"
    "\t\tx(p);\n\t}\n\tfor_each_cpu(c)\n\t\ty(c);\n}\n";

// The loops of -m as -f draws them (at 40 columns with -x), and as -l
// counts them: two loops of one indent step and one block, 11 columns.
TEST(ControlMacros, FunctionDrawnAndListed) {
  // The statement in the block keeps its ';' and is drawn as 'x(p);', while the single statement
  // is drawn as 'y(c)': its ';' ends the loop and is not copied, as in the records of kBodies.
  // Each name is set apart from its arguments by two blanks, whatever the source has.
  expect_drawing_at_40(kFunction, {"-m", "-fwalk"}, {
      "  +---------------------------------+",
      "  | * walks the list                |",
      "  | int walk(struct list *h)        |",
      "  +---------------------------------+",
      "  | list_for_each  (p, h)           |",
      "  |  +------------------------------+",
      "  |  | x(p);                        |",
      "  +--+------------------------------+",
      "  | for_each_cpu  (c)               |",
      "  |  +------------------------------+",
      "  |  | y(c)                         |",
      "  +--+------------------------------+",
  });
  Sandbox box;
  box.write("prog.c", kFunction);
  RunResult r = box.run({"-v", "-m", "-l", "prog.c"});
  // The two loops follow each other and are not nested, so their indents do not add up and only
  // one step counts towards the 11 columns.
  EXPECT_EQ(r.out, "walk 2 11 1\n");
  EXPECT_EQ(r.exit_code, 0);
  // The same file is listed again without -m. The calls are then plain text and the indent step is
  // gone, which leaves 8 columns; the difference of 3 is the distance from the outer border to the
  // body's box in the rows above.
  r = box.run({"-v", "-l", "prog.c"});
  EXPECT_EQ(r.out, "walk 2 8 1\n");
}

// The label and the condition of the first loop of the picture of source,
// each with its class and the classes of the groups around it.
std::vector<std::string> loop_head(const std::string& source, const std::vector<std::string>& rows) {
  Sandbox box;
  box.write("prog.c", source);
  RunResult r = box.run({"-v", "-x", "-p40", "-m", "-g", "prog.c"});
  EXPECT_EQ(r.out, kGenerated);
  // The character drawing is compared first, from the same run that made the picture. If it
  // differs too, the fault lies in what is drawn and not in the picture alone.
  EXPECT_EQ(box.read("prog.nas"), drawing(rows, false));
  Picture p = read_picture(box.read("prog.svg"));
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(geometry_faults(p), std::vector<std::string>{});
  EXPECT_EQ(text_faults(p, rows), std::vector<std::string>{});
  std::vector<std::string> head;
  // Each label or condition adds three strings: its class, its text and its groups. A source with
  // one loop therefore gives six, the number that the Picture test insists on; further loops in
  // the source would add theirs.
  for (const PictureText& t : p.texts) {
    // Texts of other classes, such as the statement in the body, are passed over, so the result
    // describes the head of the loop alone.
    if (t.cls != "nsd-label" && t.cls != "nsd-cond") continue;
    std::string groups;
    // The groups are joined in their order into one string, so that a comparison of two heads also
    // notices a different nesting or order of the groups.
    for (const std::string& g : t.groups) groups += g + " ";
    head.insert(head.end(), {t.cls, t.text, groups});
  }
  return head;
}

// The picture of -g draws the loop as it draws a while loop, with the name
// as the label and the arguments as the condition.
TEST(ControlMacros, Picture) {
  // The rows are not const because the second half of the test reuses them with only the head row
  // exchanged. Body and borders are thereby required to be the same for both kinds of loop.
  std::vector<std::string> rows = {
      "  +---------------------------------+",
      "  | m  (a)                          |",
      "  |  +------------------------------+",
      "  |  | x = 1;                       |",
      "  +--+------------------------------+",
  };
  std::vector<std::string> macro = loop_head("{ m(a) { x = 1; } }\n", rows);
  // Fewer blanks make up for the longer name, so the right border stays in its column.
  rows[1] = "  | while  (a)                      |";
  std::vector<std::string> loop = loop_head("{ while (a) { x = 1; } }\n", rows);
  // Both sizes are checked fatally before element 1 is read or written. It also rules out that two
  // empty lists compare as equal at the end.
  ASSERT_EQ(macro.size(), 6u);
  ASSERT_EQ(loop.size(), 6u);
  EXPECT_EQ(macro[1], "m");
  // The label's text is the one permitted difference, and macro[1] has been checked just above, so
  // it is evened out here. The comparison that follows then covers the rest: both classes, both
  // groups and the condition '(a)'.
  loop[1] = "m";
  EXPECT_EQ(macro, loop);
}

}  // namespace
}  // namespace kelt::test
