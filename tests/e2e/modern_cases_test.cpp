// Modern C (-m): each source is run without and with -m, and both runs are
// checked for their console lines, exit code and workfile; a few drawings
// show the rules at work. Every expectation is worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/modern_harness.h"

namespace kelt::test {
namespace {

// A block around the text at the outermost level.
std::vector<std::string> block_text(const std::string& text) {
  // The text lands between the quotes exactly as given, so callers pass it the way the work file
  // prints it: a newline as \n, a single quote as \' and a backslash doubled, while double quotes
  // stay plain. For a source that starts "{\nx;" the text begins with 'x;', because the newline
  // right behind '{' leaves no trace, but the newline behind the last statement is kept as \n.
  return {"struct root link=-1 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
          "text '" + text + "'", "element 2 block_beg block_end", "end"};
}

// Text at the outermost level, then the block '{ x; }'.
std::vector<std::string> text_then_block(const std::string& text) {
  // Callers end the text with a printed \n, because the newline between the text and the '{' still
  // belongs to the text element. The newline behind the closing '}' ends the source and gives no
  // element of its own, so 'end' follows the block directly.
  return {"struct root link=-1 i=0 b=1 e=0", "text '" + text + "'",
          "struct block_beg link=0 i=0 b=1 e=0", "text 'x; '", "element 2 block_beg block_end",
          "end"};
}

// A while loop with a braced body, then the text.
std::vector<std::string> loop_then(const std::string& text) {
  // The loop shows as i=1 on itself and on the root around it, while the block inside the loop
  // keeps i=0. The text comes behind loop_end_brace and so hangs at the outermost level, which
  // makes the helper fit for checking what happens to a comment written behind the loop's '}'.
  return {"struct root link=-1 i=1 b=1 e=0", "struct loop_beg link=0 i=1 b=1 e=0", "text '(a)'",
          "element 3 loop_beg loop_body", "struct block_beg link=0 i=0 b=1 e=0", "text 'x;\\n'",
          "element 2 block_beg block_end", "element 2 loop_beg loop_end_brace",
          "text '" + text + "'", "end"};
}

const Outcome kSlashesInLiterals = {
    {}, block_text(R"(s = "a//b"; c = \'//\'; * x // y  t = 1; )")};

// A row holds the name, the source, the options, the outcome without -m and the outcome with -m,
// in that order; an outcome is the console lines followed by the work file lines. With -m the two
// slashes turn into one star, as in '* if (a) y;'. The -kc row shows the difference in blanks: the
// three before 'note' shrink to one while '//' is plain text, but all three stay once it is a
// comment.
const ModernCase kLineComments[] = {
    {"the words of a line comment open no structure", "{\nx; // if (a) y;\n}\n", {},
     {{},
      {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1",
       "text 'x; // '", "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'",
       "struct then_form link=0 i=0 b=1 e=0", "text 'y;\\n'", "element 2 kw_if fi_end_3",
       "element 2 block_beg block_end", "end"}},
     {{}, block_text("x; * if (a) y;\\n")}},
    {"a line comment at the start of a line", "// while (a) {\n{ x; }\n", {},
     {{"1 : '{ (Begin)' structure not completed", "1 : 'while' structure not completed"}, {}},
     {{}, text_then_block("* while (a) {\\n")}},
    {"a line comment behind a structure end is dropped",
     "while (a) {\nx;\n} // end of loop\ny;\n", {}, {{}, loop_then("// end of loop\\ny;\\n")},
     {{}, loop_then("y;\\n")}},
    {"-c keeps a line comment behind a structure end",
     "while (a) {\nx;\n} // end of loop\ny;\n", {"-c"}, {{}, loop_then("// end of loop\\ny;\\n")},
     {{}, loop_then("* end of loop\\ny;\\n")}},
    {"-kc keeps the blanks of a line comment", "{\na //   note\n}\n", {"-kc"},
     {{}, block_text("a // note\\n")}, {{}, block_text("a *   note\\n")}},
    {"two slashes in literals and in a block comment are no comment",
     "{ s = \"a//b\"; c = '//'; /* x // y */ t = 1; }\n", {},
     kSlashesInLiterals, kSlashesInLiterals},
};

// The loop takes its length from the array, so a new row is run without any change here. Swapping
// the two outcomes of a row still compiles, as both have the same type.
TEST(ModernCases, LineComments) {
  for (const ModernCase& c : kLineComments) run_both(c);
}

const Outcome kSlashAfterOpening = {{}, block_text("*/ x;  y; ")};

const ModernCase kCommentEnds[] = {
    {"a comment end behind a word closes the comment",
     "{ /* checksum*/ if (a) x; }\n/* end */\n", {},
     {{"1 : '{ (Begin)' structure not completed"}, {}},
     {{},
      {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1",
       "text '* checksum '", "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'",
       "struct then_form link=0 i=0 b=1 e=0", "text 'x; '", "element 2 kw_if fi_end_3",
       "element 2 block_beg block_end", "text '* end \\n'", "end"}}},
    {"the first comment end closes, a later one is text", "{ /* a*/ b */ c; }\n", {},
     {{}, block_text("* a*/ b  c; ")}, {{}, block_text("* a b */ c; ")}},
    {"the star of the opening does not end the comment", "{ /*/ x; */ y; }\n", {},
     kSlashAfterOpening, kSlashAfterOpening},
};

TEST(ModernCases, CommentEnds) {
  for (const ModernCase& c : kCommentEnds) run_both(c);
}

// Only the outermost braces of the source make a block; the initializer's braces, nested or not,
// stay inside a single text element in both runs.
const Outcome kDesignated = {{}, block_text("s v = { .a = { 1 }, .b = 2 }; ")};
// Covers a flat list and a list of lists in one block, so a brace wrongly taken as structure would
// split the text or unbalance the block.
const Outcome kNested = {{}, block_text("int v[2] = { 1, 2 }; x = { { 1 }, { 2 } }; ")};

// In the enum row two '{' open blocks, and without -m the '}' behind 'A = 1, B' closes none of
// them, so the last '}' closes the inner block and the outer one stays open. With -m both close.
// The price is shown in the second row: the first '}' behind 'x = 1' ends the block and the second
// is reported as not allowed, yet the work file is still expected.
const ModernCase kInitializers[] = {
    {"the brace of an enum with a value closes its block", "{ enum e { A = 1, B }; x; }\n", {},
     {{"1 : '{ (Begin)' structure not completed"}, {}},
     {{},
      {"struct root link=-1 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
       "text 'enum e '", "struct block_beg link=0 i=0 b=1 e=0", "text 'A = 1, B '",
       "element 2 block_beg block_end", "text '; x; '", "element 2 block_beg block_end",
       "end"}}},
    {"such a brace is taken as any other, here one that closes nothing", "{ x = 1 } }\n", {},
     {{"1 : '{ (Begin)' structure not completed"}, {}},
     {{"1 : '}  (unrel)' structure not allowed here"}, block_text("x = 1 ")}},
    {"braces of a designated initializer stay text",
     "{ s v = { .a = { 1 }, .b = 2 }; }\n", {}, kDesignated, kDesignated},
    {"braces of nested initializers stay text",
     "{ int v[2] = { 1, 2 }; x = { { 1 }, { 2 } }; }\n", {}, kNested, kNested},
};

// The last two rows guard the other side of the rule: closing braces after a value must not start
// to count as block ends when they belong to an initializer.
TEST(ModernCases, Initializers) {
  for (const ModernCase& c : kInitializers) run_both(c);
}

// The '#' has 'x;' before it on the line, so it stays in the text and the if behind it becomes a
// structure even with -m. An if without else shows as e=1 on itself and on the structures around
// it. It ends in fi_end_3 here because the '}' of the block follows it directly.
const Outcome kHashInText = {
    {},
    {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1", "text 'x; # '",
     "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
     "text 'y; '", "element 2 kw_if fi_end_3", "element 2 block_beg block_end", "end"}};
// The raw string holds the printed form: the doubled backslash is the one from the source, and \n
// is the line end. The blank or tab between them is dropped. As the directive is over at that line
// end, the '{ x; }' on the next line is still a block.
const Outcome kBackslashNotLast = {{}, text_then_block(R"(#define A \\\n)")};

const Outcome kBlockOpen1 = {{"1 : '{ (Begin)' structure not completed"}, {}};
// The literal is split over two lines by a backslash, so its newline appears in the middle of it.
// If the directive or the literal ended at the first line, the quote behind 'b' would open a new
// literal that takes in 'x;' and the '}'.
const Outcome kContinuedLiteral = {{}, block_text(R"(#define S \'a\\\nb\'\nx;\n)")};

const ModernCase kDirectives[] = {
    {"a macro holding a do loop", "#define CHECK(x) do { f(x); } while (0)\n{ x; }\n", {},
     {{"1 : 'do (Loop)' structure not completed"}, {}},
     {{}, text_then_block("#define CHECK(x) do { f(x); } while (0)\\n")}},
    {"no structure token of a directive reaches the trace", "#define X for (;;)\n{ x; }\n",
     {"-t"},
     {{"qxsrcaly : line = 1, src = f, typ = 14, sid = for", "qxsidori : cont_cond",
       "qxsrcaly : line = 1, src = ", ", typ = 24, sid = do (Cycle)",
       "qxsrcaly : line = 2, src = {, typ = 11, sid = { (Begin)",
       "qxsrcaly : line = 2, src = }, typ = 31, sid = } (Bend)", "qxsidori : test_contx_end",
       "qxsrcaly : line = 2, src = }, typ = 34, sid = } (Do)", "qxsidori : test_contx_end"},
      {"struct root link=-1 i=1 b=1 e=0", "text '#define X '", "struct kw_for link=0 i=1 b=1 e=0",
       "text '(;;)'", "element 3 kw_for loop_body", "struct block_beg link=0 i=0 b=1 e=0",
       "text 'x; '", "element 2 block_beg block_end", "element 2 kw_for loop_end_brace", "end"}},
     {{"qxsrcaly : line = 2, src = {, typ = 11, sid = { (Begin)",
       "qxsrcaly : line = 2, src = }, typ = 31, sid = } (Bend)", "qxsidori : test_contx_end"},
      text_then_block("#define X for (;;)\\n")}},
    {"continuation lines belong to the directive",
     "#define WAIT(c) \\\n\tdo { \\\n\t\tpoll(); \\\n\t} while (!(c))\n{ x; }\n", {},
     {{"2 : 'do (Loop)' structure not completed"}, {}},
     {{}, text_then_block(R"(#define WAIT(c) \\\ndo { \\\npoll(); \\\n} while (!(c))\n)")}},
    {"comments and literals in a directive keep their rules", "#define S \"}\" // {\n{ x; }\n",
     {}, {{"1 : '{ (Begin)' structure not completed"}, {}},
     {{}, text_then_block(R"(#define S "}" * {\n)")}},
    {"an indented directive with a blank behind its '#'",
     "{\n\t# if defined(A)\n\tx;\n\t# endif\n}\n", {},
     {{},
      {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1", "text '# '",
       "struct kw_if link=0 i=0 b=1 e=1", "text 'defined(A)'",
       "struct then_form link=0 i=0 b=1 e=0", "text 'x;\\n'", "element 2 kw_if fi_end_semi_2",
       "text '# endif\\n'", "element 2 block_beg block_end", "end"}},
     {{}, block_text("# if defined(A)\\nx;\\n# endif\\n")}},
    // without -m the quote opens a literal that runs to the end of the source
    {"a literal in a directive ends at its line end", "{\n#error don't\nx;\n}\n", {},
     kBlockOpen1, {{}, block_text("#error don\\'t\\nx;\\n")}},
    {"a literal in a directive ends before the blanks at its line end",
     "{\n#error don't  \nx;\n}\n", {}, kBlockOpen1, {{}, block_text("#error don\\'t\\nx;\\n")}},
    {"a backslash at the end continues the directive and its literal",
     "{\n#define S 'a\\\nb'\nx;\n}\n", {}, kContinuedLiteral, kContinuedLiteral},
    {"a '#' behind other text on its line begins no directive", "{ x; # if (a) y; }\n", {},
     kHashInText, kHashInText},
    {"a blank behind the backslash ends the directive", "#define A \\ \n{ x; }\n", {},
     kBackslashNotLast, kBackslashNotLast},
    {"a tab behind the backslash ends the directive", "#define A \\\t\n{ x; }\n", {},
     kBackslashNotLast, kBackslashNotLast},
    {"an if waiting for its else waits over a directive",
     "{ if (a)\nx;\n#ifdef B\nelse\ny;\n#endif\n}\n", {},
     {{"4 : 'else' structure not allowed here"},
      {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1",
       "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
       "text 'x;\\n'", "element 2 kw_if fi_end_semi_2", "text '#ifdef B\\ny;\\n#endif\\n'",
       "element 2 block_beg block_end", "end"}},
     {{},
      {"struct root link=-1 i=0 b=2 e=0", "struct block_beg link=0 i=0 b=2 e=0",
       "struct kw_if link=0 i=0 b=2 e=0", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
       "text 'x;\\n#ifdef B\\n'", "struct kw_else link=0 i=0 b=1 e=0", "text 'y'",
       "element 2 kw_if fi_end_semi", "text '#endif\\n'", "element 2 block_beg block_end",
       "end"}}},
};

TEST(ModernCases, Directives) {
  for (const ModernCase& c : kDirectives) run_both(c);
}

const Outcome kBlockOpen = {{"1 : '{ (Begin)' structure not completed"}, {}};
// Without -m, the sources below that open an if in each branch of an #if
// group, the first in line 3 (6), leave it open with the block of line 1.
const Outcome kIfOpen3 = {{"3 : ') (Then)' structure not completed",
                           "3 : 'if' structure not completed",
                           "1 : '{ (Begin)' structure not completed"},
                          {}};
const Outcome kIfOpen6 = {{"6 : ') (Then)' structure not completed",
                           "6 : 'if' structure not completed",
                           "1 : '{ (Begin)' structure not completed"},
                          {}};

// A block that holds text, then an if without else around a block that
// holds the second text.
std::vector<std::string> block_if_block(const std::string& before, const std::string& inner) {
  // The condition is fixed as '(a)', so the source must use 'if (a) {'. The first text is what
  // stands between the outer '{' and the if, for instance the line '#ifdef X'; the inner text
  // takes the remaining directives and the skipped lines along with the statement.
  return {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1",
          "text '" + before + "'", "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'",
          "struct then_form link=0 i=0 b=1 e=0", "struct block_beg link=0 i=0 b=1 e=0",
          "text '" + inner + "'", "element 2 block_beg block_end", "element 2 kw_if fi_end_3",
          "element 2 block_beg block_end", "end"};
}

// A block that holds text, then a loop (its begin node given) with a braced
// body that holds the second text.
std::vector<std::string> block_loop(const std::string& loop, const std::string& before,
                                    const std::string& head, const std::string& inner) {
  // The loop name is used three times, for the structure, its body and its end, and must go with
  // the head: "kw_for" with "(;;)" and "loop_beg" with a while condition such as "(a)". The outer
  // block has i=1 like the loop, the inner one i=0. All four parameters are strings, so a mixed-up
  // order is not caught by the compiler.
  return {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
          "text '" + before + "'", "struct " + loop + " link=0 i=1 b=1 e=0",
          "text '" + head + "'", "element 3 " + loop + " loop_body",
          "struct block_beg link=0 i=0 b=1 e=0", "text '" + inner + "'",
          "element 2 block_beg block_end", "element 2 " + loop + " loop_end_brace",
          "element 2 block_beg block_end", "end"};
}

// With -m only the first branch of an #if group is code; its other
// branches are read as directive lines.
const ModernCase kConditionalGroups[] = {
    // without -m the quote opens a literal that runs to the end of the source
    {"a literal in a skipped branch ends at its line end", "{\n#if A\nx;\n#else\nit's\n#endif\ny;\n}\n",
     {}, kBlockOpen1, {{}, block_text("#if A\\nx;\\n#else\\nit\\'s\\n#endif\\ny;\\n")}},
    {"only the first branch of a group is read",
     "{\n#ifdef X\nif (a) {\n#else\nif (b) {\n#endif\nx;\n}\n}\n", {}, kIfOpen3,
     {{}, block_if_block("#ifdef X\\n", "#else\\nif (b) {\\n#endif\\nx;\\n")}},
    {"the branches of an #if that open a loop each",
     "{\n#ifdef A\nfor (;;) {\n#else\nwhile (b) {\n#endif\nx;\n}\n}\n", {}, kBlockOpen,
     {{}, block_loop("kw_for", "#ifdef A\\n", "(;;)", "#else\\nwhile (b) {\\n#endif\\nx;\\n")}},
    {"groups nested in a skipped branch are counted",
     "{\n#if A\nx;\n#else\n#ifdef B\ny;\n#else\nz;\n#endif\nwhile (b) {\n#endif\nw;\n}\n", {},
     kBlockOpen,
     {{},
      block_text("#if A\\nx;\\n#else\\n#ifdef B\\ny;\\n#else\\nz;\\n#endif\\nwhile (b) {\\n"
                 "#endif\\nw;\\n")}},
    {"blanks and tabs behind the '#', #elifdef and #elifndef",
     "{\n#  ifdef A\nwhile (a) {\n# elifdef B\nwhile (b) {\n#\telifndef C\nfor (;;) {\n"
     "#  endif\nx;\n}\n}\n",
     {},
     {{"3 : '{ (Begin)' structure not completed", "3 : 'while' structure not completed",
       "1 : '{ (Begin)' structure not completed"},
      {}},
     {{},
      block_loop("loop_beg", "# ifdef A\\n", "(a)",
                 "# elifdef B\\nwhile (b) {\\n# elifndef C\\nfor (;;) {\\n# endif\\nx;\\n")}},
    {"a stray #endif, #elif or #else is an ordinary directive",
     "{\n#endif\n#if A\n#elif B\n#else\nwhile (b) {\n#endif\n#else\nwhile (a) {\nx;\n}\n}\n",
     {}, kBlockOpen,
     {{},
      block_loop("loop_beg", "#endif\\n#if A\\n#elif B\\n#else\\nwhile (b) {\\n#endif\\n#else\\n",
                 "(a)", "x;\\n")}},
    {"a stray #elif opens no skipped lines", "{\n#elif A\nwhile (a) {\nx;\n}\n}\n", {},
     {{}, block_loop("loop_beg", "#elif A\\n", "(a)", "x;\\n")},
     {{}, block_loop("loop_beg", "#elif A\\n", "(a)", "x;\\n")}},
    {"a skipped line that ends in a backslash continues nothing",
     "{\n#if A\nif (a) {\n#else\nif (b) { \\\n#endif\nx;\n}\n}\n", {}, kIfOpen3,
     {{}, block_if_block("#if A\\n", R"(#else\nif (b) { \\\n#endif\nx;\n)")}},
    // with -m the literal of a skipped line ends at its line end, as C's
    // preprocessor reads it: the #endif behind it closes the group, and the
    // quote of '";' opens a literal that runs to the end of the source
    {"a directive in a block comment is none, a literal ends with its skipped line",
     "{\n#if A\n/*\n#else\n*/\nif (a) {\n#else\ns = \"\n#endif\n\";\nif (b) {\n#endif\nx;\n}\n}\n",
     {}, kIfOpen6,
     {{"6 : '{ (Begin)' structure not completed", "6 : ') (Then)' structure not completed",
       "6 : 'if' structure not completed", "1 : '{ (Begin)' structure not completed"},
      {}}},
    {"structure tokens in skipped lines have no effect",
     "{\nwhile (a) {\n#ifdef X\nx; }\n#else\ny; } } else\n#endif\nz;\n}\n", {},
     {{"6 : '}  (unrel)' structure not allowed here", "6 : 'else' structure not allowed here",
       "9 : '}  (unrel)' structure not allowed here"},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct loop_beg link=0 i=1 b=1 e=0", "text '(a)'", "element 3 loop_beg loop_body",
       "struct block_beg link=0 i=0 b=1 e=0", "text '#ifdef X\\nx; '",
       "element 2 block_beg block_end", "element 2 loop_beg loop_end_brace",
       "text '#else\\ny; '", "element 2 block_beg block_end", "text '#endif\\nz;\\n'", "end"}},
     {{},
      {"struct root link=-1 i=1 b=1 e=0", "struct block_beg link=0 i=1 b=1 e=0",
       "struct loop_beg link=0 i=1 b=1 e=0", "text '(a)'", "element 3 loop_beg loop_body",
       "struct block_beg link=0 i=0 b=1 e=0", "text '#ifdef X\\nx; '",
       "element 2 block_beg block_end", "element 2 loop_beg loop_end_brace",
       "text '#else\\ny; } } else\\n#endif\\nz;\\n'", "element 2 block_beg block_end", "end"}}},
    {"an if waiting for its else waits over a skipped branch",
     "{\nif (a)\nx;\n#ifdef B\n#else\ny;\n#endif\nelse\nz;\n}\n", {},
     {{"8 : 'else' structure not allowed here"},
      {"struct root link=-1 i=0 b=1 e=1", "struct block_beg link=0 i=0 b=1 e=1",
       "struct kw_if link=0 i=0 b=1 e=1", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
       "text 'x;\\n'", "element 2 kw_if fi_end_semi_2",
       "text '#ifdef B\\n#else\\ny;\\n#endif\\nz;\\n'", "element 2 block_beg block_end",
       "end"}},
     {{},
      {"struct root link=-1 i=0 b=2 e=0", "struct block_beg link=0 i=0 b=2 e=0",
       "struct kw_if link=0 i=0 b=2 e=0", "text '(a)'", "struct then_form link=0 i=0 b=1 e=0",
       "text 'x;\\n#ifdef B\\n#else\\ny;\\n#endif\\n'", "struct kw_else link=0 i=0 b=1 e=0",
       "text 'z'", "element 2 kw_if fi_end_semi", "element 2 block_beg block_end", "end"}}},
};

// The rows depend on finding the right #endif. In the nested row the first #endif closes just the
// inner group, so 'while (b) {' behind it is still skipped. In the backslash row, 'if (b) { \'
// must not draw the #endif into its own line, or the rest of the source with both '}' would be
// skipped too. Skipped lines are kept as text, which is why they turn up in the expected work
// files.
TEST(ModernCases, ConditionalGroups) {
  for (const ModernCase& c : kConditionalGroups) run_both(c);
}

const Outcome kLoopsOpen3 = {{"3 : '{ (Begin)' structure not completed",
                              "3 : 'while' structure not completed",
                              "1 : '{ (Begin)' structure not completed"},
                             {}};

// A group whose condition is the literal 0 skips its first branch and reads
// its #else or first #elif branch instead; without -m all is text as before.
const ModernCase kZeroGroups[] = {
    {"the #else branch is read", "{\n#if 0\nwhile (a) {\n#else\nfor (;;) {\n#endif\nx;\n}\n}\n",
     {}, kBlockOpen,
     {{}, block_loop("kw_for", "#if 0\\nwhile (a) {\\n#else\\n", "(;;)", "#endif\\nx;\\n")}},
    {"the first #elif branch is read, the #else behind it skipped",
     "{\n#if 0\nwhile (a) {\n#elif B\nfor (;;) {\n#else\nwhile (b) {\n#endif\nx;\n}\n}\n",
     {}, kLoopsOpen3,
     {{},
      block_loop("kw_for", "#if 0\\nwhile (a) {\\n#elif B\\n", "(;;)",
                 "#else\\nwhile (b) {\\n#endif\\nx;\\n")}},
    {"an #elif 0 is skipped as well",
     "{\n#if 0\nwhile (a) {\n#elif 0\nwhile (b) {\n#else\nfor (;;) {\n#endif\nx;\n}\n}\n",
     {}, kLoopsOpen3,
     {{},
      block_loop("kw_for", "#if 0\\nwhile (a) {\\n#elif 0\\nwhile (b) {\\n#else\\n", "(;;)",
                 "#endif\\nx;\\n")}},
    {"without #else nothing is read", "{\n#if 0\nwhile (a) {\n#endif\nx;\n}\n", {},
     kBlockOpen1, {{}, block_text("#if 0\\nwhile (a) {\\n#endif\\nx;\\n")}},
    {"blanks and comments around the 0",
     "{\n#if /* off */  0 // never\nwhile (a) {\n#else\nfor (;;) {\n#endif\nx;\n}\n}\n", {},
     kBlockOpen,
     {{},
      block_loop("kw_for", "#if * off  0 * never\\nwhile (a) {\\n#else\\n", "(;;)",
                 "#endif\\nx;\\n")}},
    {"an #if 0 nested in a skipped branch is counted, its #else not read",
     "{\n#ifdef A\nx;\n#else\n#if 0\ny;\n#else\nwhile (b) {\n#endif\n#endif\nz;\n}\n", {},
     kBlockOpen,
     {{}, block_text("#ifdef A\\nx;\\n#else\\n#if 0\\ny;\\n#else\\nwhile (b) {\\n#endif\\n"
                     "#endif\\nz;\\n")}},
    {"an #if 0 in the branch that is read opens a group of its own",
     "{\n#if 0\nx;\n#else\n#if 0\nwhile (a) {\n#endif\nfor (;;) {\n#endif\ny;\n}\n}\n", {},
     kBlockOpen,
     {{},
      block_loop("kw_for", "#if 0\\nx;\\n#else\\n#if 0\\nwhile (a) {\\n#endif\\n", "(;;)",
                 "#endif\\ny;\\n")}},
};

// The for or while that shows up as the loop tells which branch was read; the other heads must
// appear in the text before it or inside it. In the last row the inner '#if 0' has no #else, and
// its #endif ends just that inner group, so the for behind it is read as part of the outer #else
// branch.
TEST(ModernCases, ZeroGroups) {
  for (const ModernCase& c : kZeroGroups) run_both(c);
}

// The function scan reads the groups as the analysis does: with -m the
// function under #if 0 is none, the one of its #else branch is listed.
TEST(ModernCases, FunctionsOfZeroGroups) {
  // Both functions have the same shape and differ in name, line and return value, so the listing
  // shows by name which branch was read.
  Sandbox box;
  box.write("prog.c",
            "#if 0\nint old(void)\n{\n\treturn 0;\n}\n#else\nint new(void)\n{\n\treturn 1;\n}\n"
            "#endif\n");
  RunResult r = box.run({"-v", "-m", "-l", "prog.c"});
  EXPECT_EQ(r.out, "new 7 8 1\n");
  EXPECT_EQ(r.exit_code, 0);
  r = box.run({"-v", "-l", "prog.c"});
  EXPECT_EQ(r.out, "old 2 8 1\nnew 7 8 1\n");
  EXPECT_EQ(r.exit_code, 0);
}

// Any other condition reads the first branch as before: one that is more
// than the 0, or continued by a backslash onto the next line. Each: the
// condition, and its text in the work file.
TEST(ModernCases, GroupsThatAreNotZero) {
  // The second column differs from the first in the last row alone, where the backslash is printed
  // doubled and the newline as \n. That row has a bare 0 on its first line, but the condition goes
  // on with '|| A', so the first line by itself must not decide.
  const char* const kConditions[][2] = {
      {"0 || A", "0 || A"}, {"(0)", "(0)"}, {"0x0", "0x0"},
      {"A", "A"}, {"0 \\\n|| A", "0 \\\\\\n|| A"},
  };
  // The condition doubles as the name of the case, so each row can be told from the others without
  // a name column.
  for (const auto& [cond, text] : kConditions) {
    std::string source = std::string("{\n#if ") + cond +
                         "\nwhile (a) {\n#else\nfor (;;) {\n#endif\nx;\n}\n}\n";
    run_both({cond, source, {}, kBlockOpen,
              {{}, block_loop("loop_beg", std::string("#if ") + text + "\\n", "(a)",
                              "#else\\nfor (;;) {\\n#endif\\nx;\\n")}});
  }
}

// Drawings with -m at a page width of 40 with -x: each row is an output
// line without its last three bytes (blank, CR, LF).
const SourceDrawing kDrawings[] = {
    {"a line comment stays in its branch", "if (a) x; // note\nelse y;\n", {
        "  +---------------------------------+",
        "  | if  (a)                         |",
        "  +-T--------------+-F--------------+",
        "  | x; * note      | y              |",
        "  +----------------+----------------+",
    }},
    {"a comment closed behind a word", "/* checksum*/ if (a) x; else y;\n", {
        "  +---------------------------------+",
        "  | * checksum                      |",
        "  +---------------------------------+",
        "  | if  (a)                         |",
        "  +-T--------------+-F--------------+",
        "  | x;             | y              |",
        "  +----------------+----------------+",
    }},
    {"a directive is text", "#define F do { } while (0)\nif (a) x; else y;\n", {
        "  +---------------------------------+",
        "  | #define F do { } while (0)      |",
        "  +---------------------------------+",
        "  | if  (a)                         |",
        "  +-T--------------+-F--------------+",
        "  | x;             | y              |",
        "  +----------------+----------------+",
    }},
    {"#if 0 skips its first branch and reads the second",
     "#if 0\nwhile (a) {\n#else\nfor (;;) {\n#endif\nx;\n}\n", {
        "  +---------------------------------+",
        "  | #if 0                           |",
        "  | while (a) {                     |",
        "  | #else                           |",
        "  +---------------------------------+",
        "  | for  (;;)                       |",
        "  |  +------------------------------+",
        "  |  | #endif                       |",
        "  |  | x;                           |",
        "  +--+------------------------------+",
    }},
    {"a skipped branch between an if and its else",
     "if (a) x;\n#ifdef B\n#else\ny;\n#endif\nelse z;\n", {
        "  +---------------------------------+",
        "  | if  (a)                         |",
        "  +-T--------------+-F--------------+",
        "  | x;             | z              |",
        "  | #ifdef B       |                |",
        "  | #else          |                |",
        "  | y;             |                |",
        "  | #endif         |                |",
        "  +----------------+----------------+",
    }},
};

// Text that forms one element is drawn in one box, so in the '#if 0' drawing the directive, the
// skipped while and the #else share the box above the loop, and the #endif stands inside the loop.
// In the last drawing the skipped group fills the T column under 'x;', while 'z' of the else
// stands alone in the F column.
TEST(ModernCases, Drawings) {
  for (const SourceDrawing& c : kDrawings) {
    // All drawings share one test, so the name is attached to the failure messages to show which
    // of them differs.
    SCOPED_TRACE(c.name);
    // The -m is passed here for all rows, so a drawing that needs other options does not fit this
    // table.
    expect_drawing_at_40(c.source, {"-m"}, c.rows);
  }
}

}  // namespace
}  // namespace kelt::test
