// -s -o<dir> -d<rev>: the site's changes page, and the marks of the changed
// functions on its directory and source pages, in a repository the test
// makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "diff/git_repo.h"
#include "e2e/harness.h"

namespace kelt::test {
namespace {

// f gains an else, g stays, h goes, n comes; b.c stays as it was.
const std::string kOld =
    "int f(int a)\n{\n  if (a)\n    a = 1;\n  return a;\n}\n\n"
    "int g(void)\n{\n  return 0;\n}\n\nint h(void)\n{\n  return 2;\n}\n";
const std::string kNew =
    "int f(int a)\n{\n  if (a)\n    a = 1;\n  else\n    a = 2;\n  return a;\n}\n\n"
    "int g(void)\n{\n  return 0;\n}\n\nint n(void)\n{\n  return 3;\n}\n";
const std::string kOther = "int k(void)\n{\n  return 1;\n}\n";

const std::string kComparison =
    "f: 1 box added\n"
    "n: added\n"
    "h: removed\n"
    "kelt: 1 sources compared, 1 differ: 1 function changed, 1 added, 1 removed, 1 unchanged\n";
// One step up with ../ fits pages that lie directly in site/lib, and s0-f0 is the id of f's
// section on the changes page.
const std::string kMark = "<a class=\"kelt-changed\" href=\"../_kelt/changes.html#s0-f0\">changed since HEAD</a>";


// The names of the list under the heading title on the changes page.
std::vector<std::string> listed(const std::string& page, const std::string& title) {
  std::vector<std::string> names;
  // A missing heading gives an empty list, so a check that expects a name fails normally.
  size_t at = page.find("<h2>" + title + "</h2>");
  if (at == std::string::npos) return names;
  // Cut at the first list end behind the heading, so that names of the lists further down do not
  // join in.
  std::string list = page.substr(at, page.find("</ul>", at) - at);
  // The link around a name is optional, and the name stops at the first < or colon, so a linked
  // and a plain item both give the bare name.
  std::regex item("<li>(?:<a href=\"#[^\"]*\">)?([^<:]*)");
  // The iterator refers to list and item without copying them, so both must be named variables
  // that outlive the loop.
  for (std::sregex_iterator i(list.begin(), list.end(), item), end; i != end; ++i)
    names.push_back((*i)[1]);
  return names;
}

// The row of the function table of a directory page that links to anchor.
std::string row_of(const std::string& page, const std::string& href) {
  // An absent row gives an empty string, in which kMark is not found, so a check for the mark
  // fails then.
  size_t at = page.find("<tr><td><a href=\"" + href + "\">");
  return at == std::string::npos ? "" : page.substr(at, page.find("</tr>", at) - at);
}

// The heading of a function on its source page.
std::string heading_of(const std::string& page, const std::string& anchor) {
  size_t at = page.find("<h2 id=\"" + anchor + "\">");
  return at == std::string::npos ? "" : page.substr(at, page.find("</h2>", at) - at);
}

// lib/a.c and b.c are committed, then lib/a.c alone is rewritten. One source differs from HEAD and
// one does not, and they lie at different depths of the site.
class SiteChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no git on this machine";
    no_repository_above(box);
    std::filesystem::create_directory(box.path("lib"));
    ASSERT_EQ(git(box, "init -q ."), 0);
    box.write("lib/a.c", kOld);
    box.write("b.c", kOther);
    ASSERT_EQ(git(box, "add lib/a.c b.c"), 0);
    ASSERT_EQ(git(box, "commit -qm one"), 0);
    box.write("lib/a.c", kNew);
  }
  // The extra options go in front of the two paths. The site lands in the sandbox's directory
  // site, where a second call finds the pages of the first.
  RunResult site(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"-s", "-osite", "-dHEAD"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("lib");
    args.push_back("b.c");
    return box.run(args);
  }
  Sandbox box;
};

// With -s the exit code is 0 although functions differ; the same difference under -d without -s
// gives 1.
TEST_F(SiteChanges, TheComparisonOnTheConsoleThenTheSite) {
  RunResult r = site();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with(kComparison)) << r.out;
  EXPECT_TRUE(r.out.ends_with("Site 'site/index.html' written: 2 sources, 2 drawn anew\n")) << r.out;
}

// Each list is compared as a whole, so a function that appears under a second heading fails the
// test too.
TEST_F(SiteChanges, TheChangesPageListsEachFunctionByWhatHappened) {
  ASSERT_EQ(site().exit_code, 0);
  std::string page = box.read("site/_kelt/changes.html");
  EXPECT_NE(page.find("<h1>Changes since HEAD</h1>"), std::string::npos);
  EXPECT_NE(page.find("<h2 class=\"kd-source-head\" id=\"s0-source\">lib/a.c</h2>"), std::string::npos);
  EXPECT_EQ(listed(page, "Changed functions"), std::vector<std::string>{"f"});
  EXPECT_EQ(listed(page, "Added functions"), std::vector<std::string>{"n"});
  EXPECT_EQ(listed(page, "Removed functions"), std::vector<std::string>{"h"});
  EXPECT_EQ(listed(page, "Unchanged functions"), std::vector<std::string>{"g"});
  // f's section: the pictures before and after, the else branch added
  // from its line (5) on
  EXPECT_NE(page.find("<h2 id=\"s0-f0\">f</h2>"), std::string::npos);
  EXPECT_NE(page.find("class=\"kd-mark kd-added\" href=\"#s0-f0-a-L5\""), std::string::npos);
  // b.c did not change: no section of its own
  EXPECT_EQ(page.find("b.c"), std::string::npos);
  EXPECT_NE(box.read("site/index.html").find("<a href=\"_kelt/changes.html\">The changes since HEAD</a>"),
            std::string::npos);
  // the options as given, though the manifest keeps the commit too
  EXPECT_NE(box.read("site/index.html").find("with the options <code>-dHEAD</code>."), std::string::npos);
}

// The mark belongs to changed functions: n is new and g is unchanged, so neither row carries it.
TEST_F(SiteChanges, TheChangedFunctionIsMarkedOnItsDirectoryAndSourcePage) {
  ASSERT_EQ(site().exit_code, 0);
  std::string dir = box.read("site/lib/index.html");
  EXPECT_NE(row_of(dir, "a.c.html#f").find(kMark), std::string::npos);
  EXPECT_EQ(row_of(dir, "a.c.html#g").find("kelt-changed"), std::string::npos);
  EXPECT_EQ(row_of(dir, "a.c.html#n").find("kelt-changed"), std::string::npos);
  std::string source = box.read("site/lib/a.c.html");
  EXPECT_NE(heading_of(source, "f").find(kMark), std::string::npos);
  EXPECT_EQ(heading_of(source, "g").find("kelt-changed"), std::string::npos);
  EXPECT_EQ(box.read("site/b.c.html").find("kelt-changed"), std::string::npos);
}

TEST_F(SiteChanges, APathByItsAbsoluteNameHasTheMarksToo) {
  // The absolute path begins with a slash, so it can be appended to 'site' directly: a sandbox
  // /tmp/k would give site/tmp/k/lib/a.c.html.
  ASSERT_EQ(box.run({"-s", "-osite", "-dHEAD", box.path("lib")}).exit_code, 0);
  // the site names its sources as the PATH is spelt, below its root
  std::string source = box.read("site" + box.dir() + "/lib/a.c.html");
  // The text of the mark is searched and not kMark, whose single ../ fits a page just one
  // directory below the site's root.
  EXPECT_NE(heading_of(source, "f").find("changed since HEAD"), std::string::npos);
}

// The comparison is printed again in full, but 0 sources are drawn anew and the pages stay equal
// byte for byte.
TEST_F(SiteChanges, ARerunWithNoChangeKeepsThePages) {
  ASSERT_EQ(site().exit_code, 0);
  std::string page = box.read("site/_kelt/changes.html");
  std::string source = box.read("site/lib/a.c.html");
  RunResult again = site();
  EXPECT_EQ(again.out, kComparison + "Site 'site/index.html' written: 2 sources, 0 drawn anew\n");
  EXPECT_EQ(box.read("site/_kelt/changes.html"), page);
  EXPECT_EQ(box.read("site/lib/a.c.html"), source);
}

TEST_F(SiteChanges, ANewCommitOfTheRevisionRedrawsWithoutMarks) {
  ASSERT_EQ(site().exit_code, 0);
  // -a takes in the rewritten lib/a.c, so HEAD now equals the work tree. The sources and the
  // option -dHEAD are the same as before; the commit behind the name is what makes both sources be
  // drawn anew.
  ASSERT_EQ(git(box, "commit -qam two"), 0);
  RunResult r = site();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.ends_with("2 sources, 2 drawn anew\n")) << r.out;
  EXPECT_NE(box.read("site/_kelt/changes.html").find("No C source changed since <code>HEAD</code>"),
            std::string::npos);
  EXPECT_EQ(box.read("site/lib/a.c.html").find("kelt-changed"), std::string::npos);
  EXPECT_EQ(box.read("site/lib/index.html").find("kelt-changed"), std::string::npos);
}

// The second run writes into the same site, so the page, the link to it and the marks of the first
// run all have to go.
TEST_F(SiteChanges, ARunWithoutTheRevisionRemovesTheChangesPage) {
  ASSERT_EQ(site().exit_code, 0);
  ASSERT_EQ(box.run({"-s", "-osite", "lib", "b.c"}).exit_code, 0);
  EXPECT_FALSE(box.exists("site/_kelt/changes.html"));
  EXPECT_EQ(box.read("site/index.html").find("changes.html"), std::string::npos);
  EXPECT_EQ(box.read("site/lib/a.c.html").find("kelt-changed"), std::string::npos);
}

TEST_F(SiteChanges, TwoJobsGiveTheSameConsoleAndPagesAsOne) {
  RunResult one = site({"-j1"});
  std::string page = box.read("site/_kelt/changes.html");
  std::string dir = box.read("site/lib/index.html");
  // Without this the second run would find finished pages and report 0 drawn anew in place of 2,
  // and the two outputs could not be equal.
  std::filesystem::remove_all(box.path("site"));
  RunResult two = site({"-j2"});
  EXPECT_EQ(two.out, one.out);
  EXPECT_EQ(two.exit_code, one.exit_code);
  EXPECT_EQ(box.read("site/_kelt/changes.html"), page);
  EXPECT_EQ(box.read("site/lib/index.html"), dir);
}

// The revision is checked before anything is drawn, so not even the directory of the site appears.
TEST_F(SiteChanges, AnUnknownRevisionDrawsNoSite) {
  RunResult r = box.run({"-s", "-osite", "-dnosuch", "lib"});
  EXPECT_EQ(r.out, "Revision 'nosuch' not found\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_FALSE(box.exists("site"));
}

// Uses no fixture, since SiteChanges would make a repository. The line and exit code are those of
// -d without -s.
TEST(SiteChangesOutside, NotInAWorkTreeTheLineOfDashD) {
  Sandbox box;
  no_repository_above(box);
  box.write("a.c", kNew);
  RunResult r = box.run({"-s", "-osite", "-dHEAD", "a.c"});
  EXPECT_EQ(r.out, "Not in a git work tree: -d<rev> compares with a revision of one\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_FALSE(box.exists("site"));
}

}  // namespace
}  // namespace kelt::test
