// kelt -s: the names that link. The names each function uses, the piece of
// the cross-reference of every page (its links, calls and callers), the
// colours of the source lines, and which pieces a rerun writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "site/site_check.h"

namespace kelt::test {
namespace {

// A call in the same file, in the same directory (and elsewhere: not
// taken), a name defined in two other directories (a list), a member
// access, a comment, a literal and a macro body that name a function, a
// parameter and a local named as functions.
const std::map<std::string, std::string> kTree = {
    {"src/app/main.c",
     "/* run calls helper */\n"                                   // 1
     "static int helper(int n) { if (n) return n; return 0; }\n"  // 2
     "#define TWICE(x) twice(x)\n"                                // 3
     "int run(struct ops *x, int open)\n"                         // 4
     "{\n"                                                        // 5
     "  int count = helper(3); /* twice */\n"                     // 6
     "  if (open) x->close(count);\n"                             // 7
     "  log_it(\"twice\");\n"                                     // 8
     "  return count + close(1) + twice(2) + dup(0);\n"           // 9
     "}\n"},                                                      // 10
    {"src/app/io.c",
     "int close(int fd) { while (fd) fd--; return fd; }\n"
     "int twice(int v) { if (v) return v + v; return close(v); }\n"},
    {"src/lib/twice.c", "int twice(int v) { if (v) return 2 * v; return 0; }\n"},
    {"src/lib/a/dup.c",
     "int dup(int d) { if (d) return d; return twice(d); }\n"
     "int open(int helper) { if (helper) return helper; return dup(1); }\n"},
    {"src/lib/b/dup.c", "int dup(int e) { int close = e; while (close) close--; return close; }\n"},
};

class Links : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [path, text] : kTree) {
      std::string dir = box.path(path.substr(0, path.rfind('/')));
      ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
      box.write(path, text);
    }
  }
  RunResult build() { return box.run({"-s", "-osite", "-m", "-v", "src"}); }
  std::string piece(const std::string& source) {
    return box.read("site/_kelt/x/" + source + ".js");
  }
  Sandbox box;
};

TEST_F(Links, EachFunctionsNamesLeaveOutLocalsMembersCommentsLiteralsAndMacroBodies) {
  ASSERT_EQ(build().exit_code, 0);
  // one line per function, then the names outside them; helper names only
  // its parameter, run its parameters and local are left out, x->close is
  // a member, the comment, the literal and the #define name nothing; the
  // dup of lib/b names close, its own local
  EXPECT_EQ(box.read("site/_kelt/x/src/app/main.c.u"), "\nclose dup helper log_it twice\n\n");
  EXPECT_EQ(box.read("site/_kelt/x/src/app/io.c.u"), "\nclose\n\n");
  EXPECT_EQ(box.read("site/_kelt/x/src/lib/a/dup.c.u"), "twice\ndup\n\n");
  EXPECT_EQ(box.read("site/_kelt/x/src/lib/b/dup.c.u"), "\n\n");
}

TEST_F(Links, ANameLinksToItsFileThenItsDirectoryElseToTheListOfAll) {
  ASSERT_EQ(build().exit_code, 0);
  // close and twice of main.c are io.c's (its directory; lib/twice.c is
  // not taken), helper its own, dup both of lib/a and lib/b; log_it is
  // defined nowhere; helper is called from run
  EXPECT_EQ(piece("src/app/main.c"),
            "kelt_xref([\"src/app/io.c.html\",\"src/lib/a/dup.c.html\",\"src/lib/b/dup.c.html\","
            "\"src/app/main.c.html\"],\n"
            "{\"close\":[[0,\"close\",1]],\n"
            "\"dup\":[[1,\"dup\",1],[2,\"dup\",1]],\n"
            "\"helper\":[[3,\"helper\",2]],\n"
            "\"twice\":[[0,\"twice\",2]]},\n"
            "[\"\",\"close dup helper twice\"],\n"
            "[[[3,\"run\",\"run\"]],\n"
            "[]],\n"
            "\"\");\n");
  // twice of lib/a is in neither its file nor its directory: both; dup is
  // called from open beside it, and run's dup, a list, counts for neither
  EXPECT_EQ(piece("src/lib/a/dup.c"),
            "kelt_xref([\"src/lib/a/dup.c.html\",\"src/app/io.c.html\",\"src/lib/twice.c.html\"],\n"
            "{\"dup\":[[0,\"dup\",1]],\n"
            "\"twice\":[[1,\"twice\",2],[2,\"twice\",1]]},\n"
            "[\"twice\",\"dup\"],\n"
            "[[[0,\"open\",\"open\"]],\n"
            "[]],\n"  // open: run's open is its parameter
            "\"\");\n");
}

TEST_F(Links, CalledFromCountsTheFunctionsWhoseNamesLinkToIt) {
  ASSERT_EQ(build().exit_code, 0);
  // close: from twice beside it and from run; twice of io.c: from run (dup
  // of lib/a names it in a list, which counts for none)
  EXPECT_EQ(piece("src/app/io.c"),
            "kelt_xref([\"src/app/io.c.html\",\"src/app/main.c.html\"],\n"
            "{\"close\":[[0,\"close\",1]]},\n"
            "[\"\",\"close\"],\n"
            "[[[0,\"twice\",\"twice\"],[1,\"run\",\"run\"]],\n"
            "[[1,\"run\",\"run\"]]],\n"
            "\"\");\n");
  // named only in lists: called from none
  const std::string kUncalled = "kelt_xref([],\n{},\n[\"\"],\n[[]],\n\"\");\n";
  EXPECT_EQ(piece("src/lib/b/dup.c"), kUncalled);
  EXPECT_EQ(piece("src/lib/twice.c"), kUncalled);
  // every page loads its own piece
  EXPECT_NE(box.read("site/src/app/main.c.html")
                .find("<script src=\"../../_kelt/x/src/app/main.c.js\" defer></script>"),
            std::string::npos);
  EXPECT_EQ(broken_links(box.path("site")), std::vector<std::string>{});
}

// A line of each kind, as the page has it after its number's link.
const std::pair<int, const char*> kColouredLines[] = {
    {1, "<i class=\"c\">/* run calls helper */</i>"},
    {2,
     "<i class=\"k\">static int</i> helper(<i class=\"k\">int</i> n) { <i class=\"k\">if</i> (n) "
     "<i class=\"k\">return</i> n; <i class=\"k\">return</i> 0; }"},
    {3, "<i class=\"p\">#define TWICE(x) twice(x)</i>"},
    {6, "  <i class=\"k\">int</i> count = helper(3); <i class=\"c\">/* twice */</i>"},
    {8, "  log_it(<i class=\"s\">&quot;twice&quot;</i>);"},
};

TEST_F(Links, SourceLinesHaveOneSpanPerRunOfAKind) {
  ASSERT_EQ(build().exit_code, 0);
  std::string page = box.read("site/src/app/main.c.html");
  for (const auto& [n, text] : kColouredLines) {
    std::string id = std::to_string(n);
    EXPECT_NE(page.find("href=\"#L" + id + "\">" + id + "</a>" + text + "\n</span>"),
              std::string::npos)
        << n;
  }
}

TEST_F(Links, WithoutMSlashesAndHashesAreCode) {
  box.write("src/lib/b/dup.c", "#define X 1\nint dup(int e) { while (e) e--; return e; } // e\n");
  ASSERT_EQ(box.run({"-s", "-osite", "-v", "src"}).exit_code, 0);
  std::string page = box.read("site/src/lib/b/dup.c.html");
  EXPECT_NE(page.find("</a>#define X 1\n"), std::string::npos);
  EXPECT_NE(page.find("<i class=\"k\">return</i> e; } // e\n"), std::string::npos);
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The files of the cross-reference, by their inode: a file written anew
// gets another.
std::map<std::string, ino_t> xref_files(const Sandbox& box) {
  std::map<std::string, ino_t> files;
  for (const std::string& f : files_below(box.path("site/_kelt/x")))
    files[f] = inode_of(box.path("site/_kelt/x/" + f));
  return files;
}

std::vector<std::string> rewritten(const std::map<std::string, ino_t>& before,
                                   const std::map<std::string, ino_t>& after) {
  std::vector<std::string> names;
  for (const auto& [name, ino] : after) {
    auto it = before.find(name);
    if (it == before.end() || it->second != ino) names.push_back(name);
  }
  return names;
}

TEST_F(Links, ARerunWritesOnlyThePiecesWhoseBytesChange) {
  ASSERT_EQ(build().exit_code, 0);
  std::map<std::string, ino_t> first = xref_files(box);
  ino_t page = inode_of(box.path("site/src/app/main.c.html"));
  ASSERT_EQ(build().exit_code, 0);
  EXPECT_EQ(rewritten(first, xref_files(box)), std::vector<std::string>{});
  // dup of lib/b renamed: main.c's dup now links to lib/a's alone, which
  // is called from run now; lib/b's piece has the same bytes (one function
  // called from none), its page another name
  box.write("src/lib/b/dup.c",
            "int dup2(int e) { int close = e; while (close) close--; return close; }\n");
  ASSERT_EQ(build().exit_code, 0);
  EXPECT_EQ(rewritten(first, xref_files(box)),
            (std::vector<std::string>{"src/app/main.c.js", "src/lib/a/dup.c.js"}));
  EXPECT_NE(piece("src/app/main.c").find("\"dup\":[[1,\"dup\",1]],\n"), std::string::npos);
  // the page of main.c stays: its links are in its piece
  EXPECT_EQ(inode_of(box.path("site/src/app/main.c.html")), page);
  // a source gone takes its files with it: lib/a's twice links to io.c's
  // alone, which is called from lib/a's dup now
  ASSERT_EQ(std::remove(box.path("src/lib/twice.c").c_str()), 0);
  std::map<std::string, ino_t> third = xref_files(box);
  ASSERT_EQ(build().exit_code, 0);
  EXPECT_EQ(rewritten(third, xref_files(box)),
            (std::vector<std::string>{"src/app/io.c.js", "src/lib/a/dup.c.js"}));
  EXPECT_EQ(xref_files(box).count("src/lib/twice.c.js"), 0u);
  EXPECT_EQ(xref_files(box).count("src/lib/twice.c.u"), 0u);
}

TEST_F(Links, APieceThatIsGoneIsWrittenAgain) {
  ASSERT_EQ(build().exit_code, 0);
  std::string before = piece("src/app/io.c");
  ASSERT_EQ(std::remove(box.path("site/_kelt/x/src/app/io.c.js").c_str()), 0);
  ASSERT_EQ(build().exit_code, 0);
  EXPECT_EQ(piece("src/app/io.c"), before);
}

}  // namespace
}  // namespace kelt::test
