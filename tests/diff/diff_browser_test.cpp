// The comparison page in a real browser (the Debian chromium through
// puppeteer-core, tests/site/node/diff_check.mjs), opened from the disk: the
// marks' colours on the screen where their tags stand, their labels, a box's
// link to its line, the dark scheme, print, and axe-core; and the page as
// valid HTML (html-validate, pinned beside them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "diff/git_repo.h"
#include "e2e/harness.h"
#include "site/browser_run.h"
#include "site/site_check.h"

namespace kelt::test {
namespace {

// A function whose loop condition changed, a statement removed and one
// added, and one moved into the loop: every kind of mark once.
const char* const kBefore =
    "int f(int a)\n{\n    a = 0;\n    b = 1;\n    while (a < 9) {\n        a++;\n    }\n"
    "    if (a) {\n        c = 3;\n    }\n    return a;\n}\n";
const char* const kAfter =
    "int f(int a)\n{\n    while (a < 10) {\n        b = 1;\n        a++;\n    }\n"
    "    if (a) {\n        c = 3;\n        d = 4;\n    }\n    return a;\n}\n";

// Each tag on the screen in its mark's colour, in the order of the boxes:
// before a = 0, b = 1, the loop; after the loop, b = 1, d = 4.
const std::string kMarks =
    "kd-removed:\u2212 removed:207,34,46;kd-moved:\u2195 moved:5,80,174;"
    "kd-changed:~ changed:179,92,0;kd-changed:~ changed:179,92,0;"
    "kd-moved:\u2195 moved:5,80,174;kd-added:+ added:26,127,55";

TEST(DiffInBrowser, ThePageIsValidHtml) {
  need_browser();
  if (IsSkipped() || HasFatalFailure()) return;
  Sandbox box;
  box.write("old.c", kBefore);
  box.write("new.c", kAfter);
  ASSERT_EQ(box.run({"-d", "old.c", "new.c"}).exit_code, 1);
  ASSERT_EQ(std::system(("mkdir '" + box.path("page") + "' && mv '" + box.path("new.diff.html") +
                         "' '" + box.path("page") + "'").c_str()), 0);
  EXPECT_TRUE(pages_valid(node_tools(), box.path("page"), box.path("report.txt")))
      << box.read("report.txt");
}

TEST(DiffInBrowser, MarksColoursLinksDarkPrintAndAxe) {
  need_browser();
  if (IsSkipped() || HasFatalFailure()) return;
  Sandbox box;
  box.write("old.c", kBefore);
  box.write("new.c", kAfter);
  RunResult r = box.run({"-d", "old.c", "new.c"});
  ASSERT_EQ(r.exit_code, 1);
  // the loop's header changed; b = 1 moved into it; a = 0 removed; d = 4 added
  ASSERT_EQ(r.out.substr(0, r.out.find('\n')), "f: 1 box added, 1 removed, 1 changed, 1 moved");
  std::map<std::string, std::string> f = run_script(
      box, "diff_check.mjs", shell_word(box.path("new.diff.html")) + " " + shell_word(box.dir()));
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(f["marks"], kMarks);
  EXPECT_EQ(f["dark_marks"], kMarks);
  // the first mark of the after picture is the loop's header, at line 3
  EXPECT_EQ(f["target"], "#f0-a-L3");
  EXPECT_EQ(f["clicked"], "#f0-a-L3");
  // the line with its number and the sign of its mark
  EXPECT_EQ(f["target_line"], "3~    while (a < 10) {");
  EXPECT_EQ(f["target_ground"], "rgb(255, 243, 176)");
  EXPECT_EQ(f["dark_ground"], "rgb(13, 17, 23)");
  EXPECT_EQ(f["print_columns"], "2");
  EXPECT_EQ(f["print_ground"], "rgb(255, 255, 255)");
  EXPECT_EQ(f["axe_light"], "none");
  EXPECT_EQ(f["axe_dark"], "none");
}

// The site's changes page of the same change (-s -d<rev>): valid with the
// site's pages, its marks in their colours, a box's link to its line, and
// axe-core in both schemes.
TEST(DiffInBrowser, TheSitesChangesPage) {
  need_browser();
  if (IsSkipped() || HasFatalFailure()) return;
  Sandbox box;
  no_repository_above(box);
  box.write("f.c", kBefore);
  ASSERT_EQ(git(box, "init -q ."), 0);
  ASSERT_EQ(git(box, "add f.c"), 0);
  ASSERT_EQ(git(box, "commit -qm one"), 0);
  box.write("f.c", kAfter);
  ASSERT_EQ(box.run({"-s", "-osite", "-dHEAD", "f.c"}).exit_code, 0);
  EXPECT_TRUE(pages_valid(node_tools(), box.path("site"), box.path("report.txt")))
      << box.read("report.txt");
  std::map<std::string, std::string> f = run_script(
      box, "diff_check.mjs", shell_word(box.path("site/_kelt/changes.html")) + " " + shell_word(box.dir()));
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(f["marks"], kMarks);
  EXPECT_EQ(f["dark_marks"], kMarks);
  EXPECT_EQ(f["target"], "#s0-f0-a-L3");
  EXPECT_EQ(f["clicked"], "#s0-f0-a-L3");
  EXPECT_EQ(f["target_line"], "3~    while (a < 10) {");
  EXPECT_EQ(f["axe_light"], "none");
  EXPECT_EQ(f["axe_dark"], "none");
}

}  // namespace
}  // namespace kelt::test
