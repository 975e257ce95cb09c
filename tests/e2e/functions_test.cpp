// One function at a time: -f draws only the functions named, -l lists the
// functions found.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

// A switch of 20 cases makes wide 20 blocks (160 columns, two pages of
// 162); narrow is a loop (one indent step and one block, 11 columns).
std::string wide_function() {
  std::string s = "int wide(int c)\n{\n  switch (c) {\n";
  for (int i = 1; i <= 20; ++i) s += "  case " + std::to_string(i) + ": x;\n";
  return s + "  }\n}\n";
}
const std::string kNarrow = "static int\nnarrow(int a)\n{\n  while (a) { a--; }\n}\n";
// wide's header is on line 4, narrow's on line 30
const std::string kTwo = "#include <stdio.h>\n\n/* A wide function. */\n" + wide_function() +
                         "\n" + kNarrow;
const std::string kListTwo = "wide 4 160 2\nnarrow 30 11 1\n";

std::string not_found(const std::string& name) { return "function '" + name + "' not found\n"; }

RunResult run_on(const Sandbox& box, const std::string& source, std::vector<std::string> args) {
  box.write("prog.c", source);
  args.push_back("prog.c");
  return box.run(args);
}

// The drawing of -f narrow is that of a file holding only narrow, byte for
// byte, on one page, although the whole file needs two.
TEST(Functions, ChosenFunctionIsDrawnAsIfItWereTheWholeFile) {
  Sandbox whole;
  RunResult r = run_on(whole, kTwo, {"-fnarrow"});
  EXPECT_EQ(r.out, kStart + kGenerated + kNormalEnd);
  EXPECT_EQ(r.exit_code, 0);
  Sandbox alone;
  RunResult a = run_on(alone, kNarrow, {});
  EXPECT_EQ(a.out, kStart + kGenerated + kNormalEnd);
  EXPECT_EQ(whole.read("prog.nas"), alone.read("prog.nas"));
  EXPECT_EQ(whole.read("prog.nas").size(), 1 + 8 * 162 + 1);

  expect_drawing_at_40(kTwo, {"-f=narrow"}, {
      "  +---------------------------------+",
      "  | static int                      |",
      "  | narrow(int a)                   |",
      "  +---------------------------------+",
      "  | while  (a)                      |",
      "  |  +------------------------------+",
      "  |  | a--;                         |",
      "  +--+------------------------------+",
  });
}

// A header that the workfile holds in two text records, cut anywhere, also a
// line feed that the writer dropped at the start of the second, is drawn as
// the header of a file that begins with it.
TEST(Functions, HeaderCutBetweenTwoTextRecords) {
  Sandbox alone;
  run_on(alone, kNarrow, {"-x", "-p50"});
  // the declaration fills the record of 1997 characters up to 20 before the header
  for (size_t fill = 1975; fill <= 2000; ++fill) {
    Sandbox whole;
    std::string declaration = "int v" + std::string(fill - 7, 'x') + ";\n";
    RunResult r = run_on(whole, declaration + kNarrow, {"-v", "-x", "-p50", "-fnarrow"});
    EXPECT_EQ(r.out, kGenerated);
    EXPECT_EQ(whole.read("prog.nas"), alone.read("prog.nas")) << fill;
  }
}

// Two chosen functions: in source order, sized by the wider, split into
// pages as a file holding just the two would be; wide keeps the comment
// above its header.
TEST(Functions, SeveralChosenFunctionsKeepTheirOrder) {
  const std::string both = "/* A wide function. */\n" + wide_function() + kNarrow;
  Sandbox whole;
  RunResult r = run_on(whole, "int x;\n" + kNarrow + "int y;\n" + kTwo, {"-x", "-f=wide,narrow"});
  EXPECT_EQ(r.out, kStart + "Structogramm output width is 2 pages\n" + kGenerated + kNormalEnd);
  EXPECT_EQ(r.exit_code, 0);
  Sandbox alone;
  run_on(alone, kNarrow + both, {"-x"});
  EXPECT_EQ(whole.read("prog.nas"), alone.read("prog.nas"));
}

struct NamingCase {
  const char* shape;
  std::string source;
  std::vector<std::string> args;
  std::string out;  // after the start line, before the closing line
  int exit_code;
};

// Each list line: name, line of the header's first character, width in
// columns, pages; a body of plain statements is one block of 8 columns.
const NamingCase kNaming[] = {
    {"static int foo(void)", "static int foo(void)\n{\n  return 1;\n}\n", {}, "foo 1 8 1\n", 0},
    {"header over several lines, comment above it and behind it",
     "/* Adds. */\nstatic long\nadd(long a,\n    long b)   /* the sum */\n{\n  return a + b;\n}\n",
     {}, "add 2 8 1\n", 0},
    {"function returning a function pointer",
     "int (*get_handler(int n))(void)\n{\n  return h[n];\n}\n", {}, "get_handler 1 8 1\n", 0},
    {"function pointer parameter and result",
     "void (*signal(int sig, void (*func)(int)))(int)\n{\n  return func;\n}\n", {},
     "signal 1 8 1\n", 0},
    {"parentheses nested deeper than names are kept",
     "int deep(int a[((((((((((((((((((1))))))))))))))))))])\n{\n  return a[0];\n}\n", {},
     "deep 1 8 1\n", 0},
    {"K&R parameter declarations",
     "int\nmain(argc, argv)\nint argc;\nchar **argv;\n{\n  return 0;\n}\n", {}, "main 1 8 1\n", 0},
    {"macro calls before the header: with ';' a statement of its own, without it part of the header",
     "static DEFINE_LOCK(lock);\nEXPORT_THIS(x)\nstatic int bar(void)\n{\n  return 1;\n}\n", {},
     "bar 2 8 1\n", 0},
    {"a parenthesis in a literal of the header",
     "MARK(\"(\")\nint s(void)\n{\n  return 0;\n}\n", {}, "s 1 8 1\n", 0},
    {"struct and initializers are no functions",
     "struct point {\n  int x;\n};\nint t[] = { 1, 2 };\nstatic struct ops o = {\n  .open = f,\n};\n",
     {}, "No function found\n", 3},
    {"a function behind a struct and a declaration on its line",
     "struct point { int x; };\nint x; int area(struct point p) { return p.x; }\n", {},
     "area 2 8 1\n", 0},
    {"a prototype before a block", "int f(void);\n{\n  x;\n}\n", {}, "No function found\n", 3},
    {"directives belong to no function",
     "#include <stdio.h>\n#define MAX(a, b) \\\n  ((a) > (b) ? (a) : (b))\nint max3(int a)\n{\n"
     "  return a;\n}\n",
     {}, "max3 4 8 1\n", 0},
    {"a type that stands only in parameter lists names no function",
     "int f(size_t n)\n{\n  return n;\n}\nint g(size_t m)\n{\n  return m;\n}\n", {"-fsize_t"},
     not_found("size_t"), 3},
    {"both functions of that file", "int f(size_t n)\n{\n  return n;\n}\nint g(size_t m)\n{\n  return m;\n}\n",
     {}, "f 1 8 1\ng 5 8 1\n", 0},
    {"a line comment is one only with -m", "int m(void) // entry\n{\n  return 0;\n}\n", {"-m"},
     "m 1 8 1\n", 0},
    {"without -m the slashes are text", "int m(void) // entry\n{\n  return 0;\n}\n", {},
     "No function found\n", 3},
    {"with -m braces in a directive are text",
     "#define BODY { x; }\nint d(void)\n{\n  BODY\n}\n", {"-m"}, "d 2 8 1\n", 0},
};

TEST(Functions, NamingRules) {
  for (const NamingCase& c : kNaming) {
    Sandbox box;
    std::vector<std::string> args = c.args;
    args.push_back("-l");
    RunResult r = run_on(box, c.source, args);
    EXPECT_EQ(r.out, kStart + c.out + kNormalEnd) << c.shape;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.shape;
    EXPECT_EQ(box.files(), std::vector<std::string>{"prog.c"}) << c.shape;
  }
}

// The commands of the README's section, on the bundled example: grade
// begins on line 3, below the comment, and its widest structure is the
// else-if chain of four blocks.
TEST(Functions, ReadmeExample) {
  Sandbox box;
  std::ifstream in(KELT_SOURCE_DIR "/examples/branches.c", std::ios::binary);
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RunResult r = run_on(box, source, {"-v", "-l"});
  EXPECT_EQ(r.out, "grade 3 32 1\n");
  r = run_on(box, source, {"-v", "-x", "-p76", "-fgrade"});
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
}

struct ListCase {
  std::vector<std::string> args;
  std::string out;
};

// -l writes nothing but its lines: an existing drawing stays as it was.
TEST(Functions, ListWidthsAndPagesFollowTheOptions) {
  const ListCase cases[] = {
      {{}, kListTwo},
      {{"-p80"}, "wide 4 160 3\nnarrow 30 11 1\n"},
      {{"-b6"}, "wide 4 120 1\nnarrow 30 9 1\n"},
      {{"-x", "-fnarrow"}, "narrow 30 11 1\n"},
      {{"-f=narrow,gone"}, "narrow 30 11 1\n" + not_found("gone")},
  };
  for (const ListCase& c : cases) {
    Sandbox box;
    box.write("prog.nas", "old");
    std::vector<std::string> args = c.args;
    args.push_back("-l");
    RunResult r = run_on(box, kTwo, args);
    EXPECT_EQ(r.out, kStart + c.out + kNormalEnd);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(box.read("prog.nas"), "old");
    EXPECT_EQ(box.files(), (std::vector<std::string>{"prog.c", "prog.nas"}));
  }
}

// A name counts by its first 63 characters: the list shows those, and -f
// finds the function by them, whole or cut.
TEST(Functions, LongNamesCountByTheirFirst63Characters) {
  const std::string name = std::string(63, 'n') + "_tail";
  const std::string source = "int " + name + "(void)\n{\n  x;\n}\n";
  Sandbox box;
  EXPECT_EQ(run_on(box, source, {"-v", "-l"}).out, std::string(63, 'n') + " 1 8 1\n");
  for (const std::string& given : {name, std::string(63, 'n'), std::string(63, 'n') + "_other"}) {
    RunResult r = run_on(box, source, {"-v", "-f" + given});
    EXPECT_EQ(r.out, kGenerated);
    EXPECT_EQ(r.exit_code, 0);
  }
  RunResult r = run_on(box, source, {"-v", "-f" + std::string(62, 'n')});
  EXPECT_EQ(r.out, not_found(std::string(62, 'n')));
  EXPECT_EQ(r.exit_code, 3);
}

TEST(Functions, NameNotFoundIsReportedAndTheOthersDrawn) {
  Sandbox box;
  RunResult r = run_on(box, kTwo, {"-f=gone,narrow"});
  EXPECT_EQ(r.out, kStart + not_found("gone") + kGenerated + kNormalEnd);
  EXPECT_EQ(r.exit_code, 0);
  Sandbox alone;
  run_on(alone, kNarrow, {});
  EXPECT_EQ(box.read("prog.nas"), alone.read("prog.nas"));
}

// No name found: no drawing, the old one stays, exit code 3 as for a source
// without structure; the workfile goes unless -w keeps it.
TEST(Functions, NoNameFoundWritesNoDrawing) {
  for (bool keep : {false, true}) {
    Sandbox box;
    box.write("prog.nas", "old");
    std::vector<std::string> args = {"-fgone", "-f=lost"};
    if (keep) args.push_back("-w");
    RunResult r = run_on(box, kTwo, args);
    EXPECT_EQ(r.out, kStart + not_found("gone") + not_found("lost") + kNormalEnd);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(box.read("prog.nas"), "old");
    std::vector<std::string> files = {"prog.c", "prog.nas"};
    if (keep) files.push_back("prog.wrk");
    EXPECT_EQ(box.files(), files);
  }
}

// The scan counts the braces itself: a do loop closed by a macro leaves b
// and the file open, and -l lists every function all the same, b without a
// width (c: an if of a block and an empty else, 8 + 4 columns).
TEST(Functions, AFileLeftOpenListsEachFunction) {
  Sandbox box;
  RunResult r = run_on(box,
                       "int a(int x)\n{\n\treturn x;\n}\n\nvoid b(void)\n{\n\tdo {\n\t\tx();\n"
                       "\t} while_each_thread(p, t);\n}\n\nint c(void)\n{\n\tif (y)\n\t\tz();\n"
                       "\treturn 0;\n}\n",
                       {"-v", "-l"});
  EXPECT_EQ(r.out,
            "11 : '}  (unrel)' structure not allowed here\n8 : 'do (Loop)' structure not "
            "completed\n7 : '{ (Begin)' structure not completed\na 1 8 1\nb 6 - -\nc 13 12 1\n");
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(box.files(), std::vector<std::string>{"prog.c"});
}

// The analysis passes over the '}' of line 4 and closes f's block at line
// 10, but the scan's braces end f at line 7 and the brace pair of line 8
// stands on the outermost level before that: f has no width, and -f cannot
// draw it; an existing drawing stays as it was.
const std::string kUnclosed =
    "int f(int st)\n{\n\tswitch (st) {\n\t\t}\n\tcase 1:\n\t\tx;\n\t}\n\tif (a) {\n\t}\n}\n"
    "int g(void)\n{\n\treturn 1;\n}\n";
const std::string kPassedOver = "4 : '} (Case)' structure not allowed here\n";

TEST(Functions, AFunctionThatDidNotCloseIsListedButNotDrawn) {
  Sandbox box;
  box.write("prog.nas", "old");
  RunResult r = run_on(box, kUnclosed, {"-v", "-m", "-l"});
  EXPECT_EQ(r.out, kPassedOver + "f 1 - -\ng 11 8 1\n");
  EXPECT_EQ(r.exit_code, 0);
  r = run_on(box, kUnclosed, {"-v", "-m", "-ff"});
  EXPECT_EQ(r.out, kPassedOver + "function 'f' not drawn: its structure is not complete\n");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(box.read("prog.nas"), "old");
  r = run_on(box, kUnclosed, {"-v", "-m", "-x", "-p40", "-ff,g"});
  EXPECT_EQ(r.out, kPassedOver + "function 'f' not drawn: its structure is not complete\n" +
                       "Structogramm file 'prog.nas' generated\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read("prog.nas"), drawing({
                                      "  +---------------------------------+",
                                      "  | int g(void)                     |",
                                      "  +---------------------------------+",
                                      "  | return 1;                       |",
                                      "  +---------------------------------+",
                                  },
                                  false));
}

TEST(Functions, MalformedNameListIsAnInvalidParameter) {
  for (const char* arg : {"-f", "-f=", "-fa,,b", "-fa,", "-f,a", "-f1x", "-fa-b", "-f=a.b", "-f==a",
                          "-fa b", "-fM(", "-fM()", "-fM(a,)", "-fM(a)b", "-fM(a b)", "-f(a)"}) {
    Sandbox box;
    RunResult r = run_on(box, kTwo, {"-fnarrow", arg});
    EXPECT_EQ(r.out, "Invalid parameter '" + std::string(arg) + "'\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(box.files(), std::vector<std::string>{"prog.c"});
  }
}

// The analysis still reads the whole file: a structure left open behind the
// chosen function ends the run as without -f; -l lists the functions all the
// same, the one left open without a width.
TEST(Functions, StructureLeftOpenAnywhereIsStillReported) {
  for (const char* option : {"-ff", "-l"}) {
    Sandbox box;
    RunResult r = run_on(box, "int f(void)\n{\n  x;\n}\nint g(void)\n{\n  y;\n", {option});
    std::string list = option == std::string("-l") ? "f 1 8 1\ng 5 - -\n" : "";
    EXPECT_EQ(r.out, kStart + "6 : '{ (Begin)' structure not completed\n" + list + kAbnormal)
        << option;
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(box.files(), std::vector<std::string>{"prog.c"});
  }
}

// -w keeps the workfile of the whole file, and -t traces the whole file.
TEST(Functions, WorkfileAndTraceAreThoseOfTheWholeFile) {
  Sandbox plain;
  RunResult p = run_on(plain, kTwo, {"-v", "-w", "-t"});
  for (const char* option : {"-fnarrow", "-l"}) {
    Sandbox box;
    RunResult r = run_on(box, kTwo, {"-v", "-w", "-t", option});
    EXPECT_EQ(box.read("prog.wrk"), plain.read("prog.wrk")) << option;
    std::string trace = p.out.substr(0, p.out.find("Structogramm output width"));
    std::string rest = std::string(option) == "-l" ? kListTwo : kGenerated;
    EXPECT_EQ(r.out, trace + rest) << option;
  }
}

}  // namespace
}  // namespace kelt::test
