// Function headers as -l lists them and -f draws them: skipped #else
// branches, annotations behind the parameter list, comments inside a
// continued directive, headers named by a macro, headers made by a macro
// (listed and chosen by each of their names), and the doc comment above a
// header. Every expectation is worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

struct ListCase {
  const char* name;
  std::string source;
  std::string classic;  // what -v -l lists without -m
  std::string modern;   // and with -m
};

const std::string kSkippedBranch =
    "#ifdef X\nint h(void) { return 1; }\n#else\nstatic void h(void) { }\n#endif\n"
    "int f(int a) {\n  return a;\n}\n";
const std::string kCommentInDefine =
    "#define M(x) \\\n\t/* note \\\n\tmore */ \\\n\tdo_x(x)\nint g(void)\n{\n\treturn 0;\n}\n";
const std::string kDoc =
    "int x;\n\n/* the task's mm\n   with a reference */\nint get_mm(int t)\n{\n\treturn t;\n}\n";

const std::string kHiddenBrace =
    "int t[] = {\n\t{ 1 },\n\t/* h/w*/\n\t{ 2 },\n};\n/* next */\nstruct s {\n\tint x;\n};\n"
    "int f(void)\n{\n\treturn 0;\n}\n";

// Each body is one block: 8 columns, one page.
const ListCase kLists[] = {
    {"a skipped branch is no header of the next function", kSkippedBranch,
     "h 2 8 1\nh 4 8 1\nf 6 8 1\n", "h 2 8 1\nf 6 8 1\n"},
    {"an annotation behind the parameter list",
     "static void *start(int *p) __acquires(lock)\n{\n\treturn p;\n}\n", "start 1 8 1\n",
     "start 1 8 1\n"},
    {"annotations one after the other",
     "static void bar(void) __must_hold(&l) __attribute__((nonnull))\n{\n}\n", "bar 1 8 1\n",
     "bar 1 8 1\n"},
    {"a usual annotation behind a name with two underscores",
     "static void __foo(int x) __releases(y)\n{\n}\n", "__foo 1 8 1\n", "__foo 1 8 1\n"},
    {"a name with two underscores behind an attribute names the function",
     "void __attribute__((weak)) __copy(void *to)\n{\n}\n", "__copy 1 8 1\n", "__copy 1 8 1\n"},
    {"a name behind __printf(...) on the line before",
     "static bool __printf(6, 7)\n__verify(int a)\n{\n}\n", "__verify 1 8 1\n",
     "__verify 1 8 1\n"},
    {"a comment inside a continued #define", kCommentInDefine, "g 5 8 1\n", "g 5 8 1\n"},
    {"a comment that ends a directive line carries no further",
     "#define N 1 /* one */\nint k(void)\n{\n}\n", "k 2 8 1\n", "k 2 8 1\n"},
    {"a header named by a macro",
     "static int PROG(PARSE_IP)(struct __sk_buff *skb)\n{\n\treturn 0;\n}\n", "PROG 1 8 1\n",
     "PROG 1 8 1\n"},
    {"a keyword before a name in parentheses does not name the function",
     "int (isdigit)(int c)\n{\n}\nint g(void)\n{\n}\n", "g 4 8 1\n", "g 4 8 1\n"},
    {"the doc comment does not move the listed line", kDoc, "get_mm 5 8 1\n", "get_mm 5 8 1\n"},
    {"a block inside a function behind a struct at the outermost level",
     "struct {\n int a;\n} s;\nvoid f(int p)\n{\n\t{\n\t    b;\n\t}\n}\n", "f 4 8 1\n", "f 4 8 1\n"},
    {"the analysis closes a body behind a '}' it passed over: the body ends there",
     "int f(int st)\n{\n\tswitch (st) {\n\t\t}\n\tcase 1:\n\t\tif (a) {\n\t\t}\n\t}\n\treturn 0;\n}\n"
     "int g(void)\n{\n\treturn 1;\n}\n",
     "4 : '} (Case)' structure not allowed here\nf 1 12 1\ng 11 8 1\n",
     "4 : '} (Case)' structure not allowed here\nf 1 12 1\ng 11 8 1\n"},
    // without -m the comment runs on to the next '*/' behind a blank: the
    // initializer's brace of line 1 stays open, and the '}' of line 9, where
    // the analysis has nothing open, closes it
    {"braces a comment hides", kHiddenBrace, "9 : '}  (unrel)' structure not allowed here\nf 10 8 1\n",
     "f 10 8 1\n"},
    // a header made by a macro, NAME(args) with nothing before NAME: the
    // macro, then its first plain argument (one identifier, no keyword), or
    // both of two plain ones
    {"a system call made by a macro",
     "SYSCALL_DEFINE3(openat, int, dfd, const char __user *, filename, int, flags)\n{\n"
     "\treturn 0;\n}\n",
     "SYSCALL_DEFINE3(openat) 1 8 1\n", "SYSCALL_DEFINE3(openat) 1 8 1\n"},
    {"a test made by a macro of two plain arguments", "TEST_F(suite, name)\n{\n}\n",
     "TEST_F(suite,name) 1 8 1\n", "TEST_F(suite,name) 1 8 1\n"},
    {"a macro of one argument", "SYSCALL_DEFINE0(getpid)\n{\n\treturn 0;\n}\n",
     "SYSCALL_DEFINE0(getpid) 1 8 1\n", "SYSCALL_DEFINE0(getpid) 1 8 1\n"},
    {"of two arguments, one of them no plain identifier", "BPF_CALL_1(get_x, u64 flags)\n{\n}\n",
     "BPF_CALL_1(get_x) 1 8 1\n", "BPF_CALL_1(get_x) 1 8 1\n"},
    {"a keyword is no plain argument", "DEFINE_Y(int, y)\n{\n}\n", "DEFINE_Y(y) 1 8 1\n",
     "DEFINE_Y(y) 1 8 1\n"},
    {"no plain argument: the macro alone", "DEFINE_X(struct foo *p, 1)\n{\n}\nM()\n{\n}\n",
     "DEFINE_X 1 8 1\nM 4 8 1\n", "DEFINE_X 1 8 1\nM 4 8 1\n"},
    {"a return type before the macro: its name as before", "int BPF_PROG(test1, int a)\n{\n}\n",
     "BPF_PROG 1 8 1\n", "BPF_PROG 1 8 1\n"},
    {"an old-style definition without declarations has that form too",
     "main(argc, argv)\n{\n}\nold(a)\nint a;\n{\n}\n", "main(argc,argv) 1 8 1\nold 4 8 1\n",
     "main(argc,argv) 1 8 1\nold 4 8 1\n"},
};

// -l -f by each name of a header made by a macro: the macro, an argument
// that joins the name, and the whole name.
const std::string kMacroMade =
    "SYSCALL_DEFINE3(openat, int, dfd, const char __user *, filename, int, flags)\n{\n"
    "\treturn 0;\n}\nTEST_F(suite, name)\n{\n}\nint openat_x(void)\n{\n}\n";
const std::string kOpenat = "SYSCALL_DEFINE3(openat) 1 8 1\n";
const std::string kTest = "TEST_F(suite,name) 5 8 1\n";

const std::pair<const char*, std::string> kChosenByName[] = {
    {"-fopenat", kOpenat},
    {"-fSYSCALL_DEFINE3", kOpenat},
    {"-fSYSCALL_DEFINE3(openat)", kOpenat},
    {"-fTEST_F", kTest},
    {"-fsuite", kTest},
    {"-fname", kTest},
    {"-fTEST_F(suite,name)", kTest},
    {"-f=openat_x,TEST_F(suite,name)", kTest + "openat_x 8 8 1\n"},
    // not the listed name, nor one of its parts
    {"-fTEST_F(suite)", "function 'TEST_F(suite)' not found\n"},
    {"-fdfd", "function 'dfd' not found\n"},
};

TEST(FunctionHeaders, MacroMadeChosenByEachName) {
  for (const auto& [option, listed] : kChosenByName) {
    SCOPED_TRACE(option);
    Sandbox box;
    box.write("prog.c", kMacroMade);
    RunResult r = box.run({"-v", "-m", "-l", option, "prog.c"});
    EXPECT_EQ(r.out, listed);
    EXPECT_EQ(r.exit_code, listed.find("not found") == std::string::npos ? 0 : 3);
  }
}

TEST(FunctionHeaders, Listed) {
  for (const ListCase& c : kLists) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("prog.c", c.source);
    RunResult r = box.run({"-v", "-l", "prog.c"});
    EXPECT_EQ(r.out, c.classic);
    EXPECT_EQ(r.exit_code, 0);
    r = box.run({"-v", "-m", "-l", "prog.c"});
    EXPECT_EQ(r.out, c.modern);
    EXPECT_EQ(r.exit_code, 0);
  }
}

// The drawing of -m -f at 40 columns: the header, with the doc comment
// above it, and the body.
struct DrawnCase {
  const char* name;
  std::string source;
  const char* function;
  std::vector<std::string> rows;
};

const DrawnCase kDrawn[] = {
    {"f, behind a skipped branch", kSkippedBranch, "f", {
        "  +---------------------------------+",
        "  | int f(int a)                    |",
        "  +---------------------------------+",
        "  | return a;                       |",
        "  +---------------------------------+",
    }},
    {"g, behind a comment inside a continued #define", kCommentInDefine, "g", {
        "  +---------------------------------+",
        "  | int g(void)                     |",
        "  +---------------------------------+",
        "  | return 0;                       |",
        "  +---------------------------------+",
    }},
    {"get_mm with its doc comment", kDoc, "get_mm", {
        "  +---------------------------------+",
        "  | * the task's mm                 |",
        "  | with a reference                |",
        "  | int get_mm(int t)               |",
        "  +---------------------------------+",
        "  | return t;                       |",
        "  +---------------------------------+",
    }},
    {"a blank line: the comment is no doc comment",
     "/* a file comment */\n\nint get_mm(int t)\n{\n\treturn t;\n}\n", "get_mm", {
        "  +---------------------------------+",
        "  | int get_mm(int t)               |",
        "  +---------------------------------+",
        "  | return t;                       |",
        "  +---------------------------------+",
    }},
    {"a comment behind a statement is none either",
     "int x; /* x */\nint get_mm(int t)\n{\n\treturn t;\n}\n", "get_mm", {
        "  +---------------------------------+",
        "  | int get_mm(int t)               |",
        "  +---------------------------------+",
        "  | return t;                       |",
        "  +---------------------------------+",
    }},
    {"line comments on consecutive lines make one",
     "// the task's mm\n// with a reference\nint get_mm(int t)\n{\n\treturn t;\n}\n", "get_mm", {
        "  +---------------------------------+",
        "  | * the task's mm                 |",
        "  | * with a reference              |",
        "  | int get_mm(int t)               |",
        "  +---------------------------------+",
        "  | return t;                       |",
        "  +---------------------------------+",
    }},
    {"a system call chosen by its name inside the macro",
     "SYSCALL_DEFINE1(close, int, fd)\n{\n\treturn 0;\n}\n", "close", {
        "  +---------------------------------+",
        "  | SYSCALL_DEFINE1(close, int, fd) |",
        "  +---------------------------------+",
        "  | return 0;                       |",
        "  +---------------------------------+",
    }},
};

TEST(FunctionHeaders, DrawnAlone) {
  for (const DrawnCase& c : kDrawn) {
    SCOPED_TRACE(c.name);
    expect_drawing_at_40(c.source, {"-m", std::string("-f") + c.function}, c.rows);
  }
}

}  // namespace
}  // namespace kelt::test
