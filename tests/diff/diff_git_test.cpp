// The git forms of -d in a repository that the test makes: -d<rev> FILE,
// -d<rev> alone, git difftool -x 'kelt -d', and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "diff/git_repo.h"
#include "e2e/harness.h"

namespace kelt::test {
namespace {

const std::string kOld = "int f(int a)\n{\n    a = 1;\n    return a;\n}\n";
const std::string kNew = "int f(int a)\n{\n    a = 2;\n    return a;\n}\n";

// A repository whose one commit holds a.c and b.c; a.c is changed since.
class GitRepo : public ::testing::Test {
 protected:
  // The order matters: both files are committed as kOld, then a.c is overwritten without staging.
  // HEAD holds kOld while the work tree holds kNew, and b.c stays equal to its committed version.
  void SetUp() override {
    // A skip or a failed ASSERT in SetUp also keeps the test body from running.
    if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no git on this machine";
    // no repository above the sandbox is taken for its work tree
    no_repository_above(box);
    ASSERT_EQ(git(box, "init -q ."), 0);
    box.write("a.c", kOld);
    box.write("b.c", kOld);
    ASSERT_EQ(git(box, "add a.c b.c"), 0);
    ASSERT_EQ(git(box, "commit -qm one"), 0);
    box.write("a.c", kNew);
  }
  Sandbox box;
};

// The whole console output of a run in which f changed in one source; name is the page's path as
// the run prints it.
std::string written(const std::string& name) {
  return "f: 1 box changed\nComparison '" + name +
         "' written: 1 function changed, 0 added, 0 removed, 0 unchanged\n"
         "kelt: 1 sources compared, 1 differ: 1 function changed, 0 added, 0 removed, 0 unchanged\n";
}

TEST_F(GitRepo, AFileWithItsVersionAtTheRevision) {
  RunResult r = box.run({"-dHEAD", "a.c"});
  EXPECT_EQ(r.out, written("a.diff.html"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(box.read("a.diff.html").find("<code>HEAD:a.c</code>"), std::string::npos);
}

// The page goes beside the source and is named by the path as given, so the absolute spelling
// returns in the output.
TEST_F(GitRepo, AFileByItsAbsolutePath) {
  RunResult r = box.run({"-dHEAD", box.path("a.c")});
  EXPECT_EQ(r.out, written(box.path("a.diff.html")));
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(GitRepo, AnUnchangedFileIsTheSame) {
  RunResult r = box.run({"-dHEAD", "b.c"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "Comparison 'b.diff.html' written: 0 functions changed, 0 added, 0 removed, 1 unchanged\n"
            "kelt: 1 sources compared, 0 differ: 0 functions changed, 0 added, 0 removed, 1 unchanged\n");
}

// note.h was never added and b.c equals HEAD, so a.c alone is compared and the count stays at 1.
TEST_F(GitRepo, WithoutFilesEverySourceChangedSinceTheRevision) {
  box.write("note.h", "changed\n");
  RunResult r = box.run({"-dHEAD"});
  EXPECT_EQ(r.out, written("a.diff.html"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(box.exists("b.diff.html"));
}

TEST_F(GitRepo, PairsInJobsPrintAndCountAsOneAfterAnother) {
  box.write("b.c", kNew);
  RunResult one = box.run({"-dHEAD", "-j1"});
  // Both pages are kept in memory before the -j2 run writes them again; read later, they would be
  // compared with themselves.
  std::string a = box.read("a.diff.html"), b = box.read("b.diff.html");
  RunResult two = box.run({"-dHEAD", "-j2"});
  EXPECT_EQ(one.out,
            "f: 1 box changed\n"
            "Comparison 'a.diff.html' written: 1 function changed, 0 added, 0 removed, 0 unchanged\n"
            "f: 1 box changed\n"
            "Comparison 'b.diff.html' written: 1 function changed, 0 added, 0 removed, 0 unchanged\n"
            "kelt: 2 sources compared, 2 differ: 2 functions changed, 0 added, 0 removed, 0 unchanged\n");
  EXPECT_EQ(two.out, one.out);
  EXPECT_EQ(two.exit_code, 1);
  EXPECT_EQ(box.read("a.diff.html"), a);
  EXPECT_EQ(box.read("b.diff.html"), b);
}

// HEAD has no n.c, so the old side has no functions: f counts as added, not changed, and the exit
// code is still 1.
TEST_F(GitRepo, AFileTheRevisionLacksHasEveryFunctionAdded) {
  box.write("n.c", kNew);
  RunResult r = box.run({"-dHEAD", "n.c"});
  EXPECT_EQ(r.out,
            "f: added\n"
            "Comparison 'n.diff.html' written: 0 functions changed, 1 added, 0 removed, 0 unchanged\n"
            "kelt: 1 sources compared, 1 differ: 0 functions changed, 1 added, 0 removed, 0 unchanged\n");
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(GitRepo, AsTheToolOfGitDifftool) {
  // The single quotes make the binary and its -d one argument of -x; git passes the old and the
  // new file to that command.
  std::string tool = std::string("-x '") + KELT_BINARY + " -d'";
  // git difftool ignores the tool's exit code unless told to trust it, so 0 is expected although
  // the versions differ.
  ASSERT_EQ(git(box, "difftool -y " + tool + " HEAD -- a.c"), 0);
  std::string page = box.read("a.diff.html");
  EXPECT_NE(page.find("class=\"kd-mark kd-changed\" href=\"#f0-a-L3\""), std::string::npos);
}

struct Refusal {
  std::vector<std::string> args;
  std::string line;
};

TEST_F(GitRepo, ARevisionIsDataAndMustNameACommit) {
  const Refusal kRefusals[] = {
      {{"-d-x", "a.c"}, "Revision '-x' refused: it begins with '-'\n"},
      {{"-d--output=x", "a.c"}, "Revision '--output=x' refused: it begins with '-'\n"},
      {{"-dnosuch", "a.c"}, "Revision 'nosuch' not found\n"},
  };
  for (const Refusal& c : kRefusals) {
    RunResult r = box.run(c.args);
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.exit_code, 2);
  }
  // Taken as an option of git, --output=x would have named a file to write.
  EXPECT_FALSE(box.exists("x"));
}

// A plain TEST, because the SetUp of GitRepo would make the repository that must be absent here.
TEST(GitMissing, OutsideAWorkTreeAClearLineAndTwo) {
  Sandbox box;
  no_repository_above(box);
  box.write("a.c", kNew);
  RunResult r = box.run({"-dHEAD", "a.c"});
  EXPECT_EQ(r.out, "Not in a git work tree: -d<rev> compares with a revision of one\n");
  EXPECT_EQ(r.exit_code, 2);
}

TEST(GitMissing, WithoutGitAClearLineAndTwo) {
  Sandbox box;
  box.write("a.c", kNew);
  // Copied into a string, since setenv may invalidate the pointer that getenv returned.
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", box.dir().c_str(), 1);
  // PATH now names the sandbox, which holds no git. The old value is put back before the checks,
  // so later tests in this process find git again.
  RunResult r = box.run({"-dHEAD", "a.c"});
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(r.out, "git cannot be run: -d<rev> reads the old versions with git\n");
  EXPECT_EQ(r.exit_code, 2);
}

}  // namespace
}  // namespace kelt::test
