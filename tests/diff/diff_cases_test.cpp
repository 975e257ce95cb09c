// End-to-end cases of -d: two versions of a small source, the command, the
// console, the exit code and the marks read back from the page's boxes.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

// A function f whose body is the lines given, each indented by four.
std::string f_of(const std::vector<std::string>& body) {
  std::string s = "int f(int a)\n{\n";
  for (const std::string& line : body) s += "    " + line + "\n";
  return s + "}\n";
}

// The marks on the page, in its order: side (b before, a after), mark,
// the line the box links to.
std::vector<std::string> marks_of(const std::string& page) {
  std::vector<std::string> marks;
  std::regex mark("class=\"kd-mark kd-([a-z]+)\" href=\"#f[0-9]+-([ab])-L([0-9]+)\"");
  for (std::sregex_iterator m(page.begin(), page.end(), mark), end; m != end; ++m)
    marks.push_back((*m)[2].str() + " " + (*m)[1].str() + " " + (*m)[3].str());
  return marks;
}

std::string summary(const std::string& f_line, const std::string& totals, int differ) {
  return f_line + "Comparison 'new.diff.html' written: " + totals + "\n" +
         "kelt: 1 sources compared, " + std::to_string(differ) + " differ: " + totals + "\n";
}

const std::string kOneChanged = "1 function changed, 0 added, 0 removed, 0 unchanged";

struct DiffCase {
  const char* what;
  std::string before;
  std::string after;
  std::vector<std::string> options;
  int exit_code;
  std::string console;
  std::vector<std::string> marks;
};

const DiffCase kCases[] = {
    {"a statement's text changed", f_of({"a = 1;", "return a;"}), f_of({"a = 2;", "return a;"}), {},
     1, summary("f: 1 box changed\n", kOneChanged, 1), {"b changed 3", "a changed 3"}},
    {"an if gains an else", f_of({"if (a)", "    a = 1;", "return a;"}),
     f_of({"if (a)", "    a = 1;", "else", "    a = 2;", "return a;"}), {}, 1,
     // the else column, from its 'else' on, is the outermost box added
     summary("f: 1 box added\n", kOneChanged, 1), {"a added 5"}},
    {"a statement moved into a loop", f_of({"a = 1;", "while (a < 9) {", "    a++;", "}"}),
     f_of({"while (a < 9) {", "    a = 1;", "    a++;", "}"}), {}, 1,
     summary("f: 1 box moved\n", kOneChanged, 1), {"b moved 3", "a moved 4"}},
    {"an if wrapped in a new loop", f_of({"if (a)", "    a--;", "return a;"}),
     f_of({"while (a > 3) {", "    if (a)", "        a--;", "}", "return a;"}), {}, 1,
     // the loop is new; the if and its statement moved into it whole
     summary("f: 1 box added, 2 moved\n", kOneChanged, 1), {"b moved 3", "a added 3", "a moved 4"}},
    {"a loop's condition changed", f_of({"while (a < 9)", "    a++;"}),
     f_of({"while (a < 10)", "    a++;"}), {}, 1, summary("f: 1 box changed\n", kOneChanged, 1),
     {"b changed 3", "a changed 3"}},
    {"a case added to a switch",
     f_of({"switch (a) {", "case 1: a = 0; break;", "default: a = 1;", "}"}),
     f_of({"switch (a) {", "case 1: a = 0; break;", "case 2: a = 5; break;", "default: a = 1;", "}"}),
     {}, 1, summary("f: 2 boxes added\n", kOneChanged, 1), {"a added 5"}},
    {"a statement removed", f_of({"a = 1;", "a = 2;", "return a;"}), f_of({"a = 1;", "return a;"}),
     {}, 1, summary("f: 1 box removed\n", kOneChanged, 1), {"b removed 4"}},
    {"identical versions", f_of({"if (a) a = 1;"}), f_of({"if (a) a = 1;"}), {}, 0,
     summary("", "0 functions changed, 0 added, 0 removed, 1 unchanged", 0), {}},
    {"only the lines moved: the same structure and text", f_of({"a = 1;"}),
     "\n\n" + f_of({"a = 1;"}), {}, 0,
     summary("", "0 functions changed, 0 added, 0 removed, 1 unchanged", 0), {}},
    {"a renamed function is removed and added", "int g(void)\n{\n    return 1;\n}\n",
     "int h(void)\n{\n    return 1;\n}\n", {}, 1,
     summary("h: added\ng: removed\n", "0 functions changed, 1 added, 1 removed, 0 unchanged", 1),
     {}},
    {"two functions of one name pair in their order", "int g(void)\n{\n    return 1;\n}\n"
     "int g(void)\n{\n    return 2;\n}\n", "int g(void)\n{\n    return 1;\n}\n"
     "int g(void)\n{\n    return 3;\n}\n", {}, 1, summary("g: 1 box changed\n",
     "1 function changed, 0 added, 0 removed, 1 unchanged", 1), {"b changed 7", "a changed 7"}},
    {"a control macro's body grows under -m", f_of({"list_for_each(p, h) {", "    a = 1;", "}"}),
     f_of({"list_for_each(p, h) {", "    a = 1;", "    a = 2;", "}"}), {"-m"}, 1,
     summary("f: 1 box added\n", kOneChanged, 1), {"a added 5"}},
};

class DiffCases : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DiffCases, ConsoleExitAndMarks) {
  const DiffCase& c = GetParam();
  Sandbox box;
  box.write("old.c", c.before);
  box.write("new.c", c.after);
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"-d", "old.c", "new.c"});
  RunResult r = box.run(args);
  EXPECT_EQ(r.out, c.console) << c.what;
  EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
  ASSERT_TRUE(box.exists("new.diff.html")) << c.what;
  EXPECT_EQ(marks_of(box.read("new.diff.html")), c.marks) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Changes, DiffCases, ::testing::ValuesIn(kCases));

// A version left open draws the functions that closed: they are compared,
// and the page says the version's state; the code is the drawing's.
TEST(DiffTrouble, AVersionLeftOpenIsComparedAsFarAsItCloses) {
  Sandbox box;
  box.write("old.c", f_of({"a = 1;"}) + "int g(void)\n{\n    return 1;\n}\n");
  box.write("new.c", f_of({"a = 2;"}) + "int g(void)\n{\n    if (x) {\n");
  RunResult r = box.run({"-d", "old.c", "new.c"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_NE(r.out.find("structure not completed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("f: 1 box changed\n"), std::string::npos) << r.out;
  std::string page = box.read("new.diff.html");
  EXPECT_NE(page.find("a structure left open: the functions that closed are compared"),
            std::string::npos);
}

TEST(DiffTrouble, AVersionThatCannotBeReadGivesItsLinesAndCode) {
  Sandbox box;
  box.write("new.c", f_of({"a = 2;"}));
  RunResult r = box.run({"-d", "gone.c", "new.c"});
  EXPECT_EQ(r.out, "'fopen' error 02\nSource file could not be opened\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_FALSE(box.exists("new.diff.html"));
}

TEST(DiffTrouble, TwoVersionsAreNeeded) {
  Sandbox box;
  box.write("new.c", f_of({"a = 2;"}));
  RunResult r = box.run({"-d", "new.c"});
  EXPECT_EQ(r.out, "Option -d needs the two versions to compare: OLD NEW\n");
  EXPECT_EQ(r.exit_code, 2);
}

TEST(DiffTrouble, TheDrawingsStayInThePrivateDirectory) {
  Sandbox box;
  box.write("old.c", f_of({"a = 1;"}));
  box.write("new.c", f_of({"a = 2;"}));
  box.run({"-d", "old.c", "new.c"});
  EXPECT_EQ(box.files(), (std::vector<std::string>{"new.c", "new.diff.html", "old.c"}));
}

TEST(DiffOutput, UnderOutputDirectoryByThePathOfTheNewVersion) {
  Sandbox box;
  box.write("old.c", f_of({"a = 1;"}));
  box.write("new.c", f_of({"a = 2;"}));
  RunResult r = box.run({"-oout", "-d", "old.c", "new.c"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(box.exists("out/new.diff.html"));
  EXPECT_NE(r.out.find("Comparison 'out/new.diff.html' written"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kelt::test

namespace kelt::test {
namespace {

// The signs beside the source lines of one side ("a" or "b"), "line sign" each.
std::vector<std::string> line_signs(const std::string& page, const std::string& side) {
  std::vector<std::string> signs;
  std::regex line("id=\"f0-" + side + "-L([0-9]+)\"><span class=\"kd-ln\">[0-9]+</span>"
                  "<span class=\"kd-sign\">([^<]+)</span>");
  for (std::sregex_iterator m(page.begin(), page.end(), line), end; m != end; ++m)
    signs.push_back((*m)[1].str() + " " + (*m)[2].str());
  return signs;
}

// The lines of a marked box carry its sign: all the lines of an added
// else column, the header line alone of a changed loop.
TEST(DiffPage, SourceLinesCarryTheSignsOfTheirBoxes) {
  Sandbox box;
  box.write("old.c", f_of({"if (a)", "    a = 1;", "while (a < 9)", "    a++;"}));
  box.write("new.c", f_of({"if (a)", "    a = 1;", "else", "    a = 2;", "while (a < 10)", "    a++;"}));
  ASSERT_EQ(box.run({"-d", "old.c", "new.c"}).exit_code, 1);
  std::string page = box.read("new.diff.html");
  EXPECT_EQ(line_signs(page, "a"), (std::vector<std::string>{"5 +", "6 +", "7 ~"}));
  EXPECT_EQ(line_signs(page, "b"), (std::vector<std::string>{"5 ~"}));
}

}  // namespace
}  // namespace kelt::test
