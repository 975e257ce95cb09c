// The functions a page shows whatever its source's drawing did: headers made
// by a macro under their full name, the functions of a file left open, and
// those of a branch that -m does not read. Every expectation is worked out
// by hand from the fragments of the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "site/site_check.h"

namespace kelt::test {
namespace {

// b's do loop is closed by a macro, which leaves b open; a before it and c
// behind it close.
const char* const kOpen =
    "int a(int x)\n"                  // 1
    "{\n"                             // 2
    "\treturn x;\n"                   // 3
    "}\n"                             // 4
    "\n"                              // 5
    "void b(void)\n"                  // 6
    "{\n"                             // 7
    "\tdo {\n"                        // 8
    "\t\tx();\n"                      // 9
    "\t} while_each_thread(p, t);\n"  // 10
    "}\n"                             // 11
    "\n"                              // 12
    "int c(void)\n"                   // 13
    "{\n"                             // 14
    "\tif (y)\n"                      // 15
    "\t\tz();\n"                      // 16
    "\treturn 0;\n"                   // 17
    "}\n";                            // 18

const char* const kMacroMade =
    "SYSCALL_DEFINE3(openat, int, dfd, const char __user *, filename, int, flags)\n"  // 1
    "{\n\treturn 0;\n}\n"                                                             // 2-4
    "TEST_F(suite, name)\n"                                                           // 5
    "{\n}\n";                                                                         // 6-7

const char* const kBranches =
    "#if !defined(NO_FFS)\n"                      // 1
    "unsigned long gcd(unsigned long a)\n"        // 2
    "{\n\treturn a;\n}\n"                         // 3-5
    "#else\n"                                     // 6
    "/* by loops */\n"                            // 7
    "unsigned long gcd(unsigned long a)\n"        // 8
    "{\n\tfor (;;) {\n\t\ta >>= 1;\n\t}\n}\n"     // 9-13
    "#endif\n";                                   // 14

class FunctionPages : public testing::Test {
 protected:
  void build(const std::map<std::string, std::string>& tree, std::vector<std::string> options) {
    for (const auto& [path, text] : tree) {
      std::filesystem::create_directories(std::filesystem::path(box.path(path)).parent_path());
      box.write(path, text);
    }
    std::vector<std::string> args = {"-s", "-osite", "-v"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("src");
    result = box.run(args);
    EXPECT_EQ(broken_links(box.path("site")), std::vector<std::string>{});
    EXPECT_EQ(broken_search_rows(box.path("site")), std::vector<std::string>{});
    // where the validator is installed (always in CI: the site tests check that)
    std::string tools = node_tools();
    if (!tools.empty()) {
      EXPECT_TRUE(pages_valid(tools, box.path("site"), box.path("validate.txt")))
          << box.read("validate.txt");
    }
  }
  // The rows of the search index, "name page#anchor line".
  std::vector<std::string> search() const {
    std::vector<std::string> found;
    for (const SearchRow& r : search_rows(box.read("site/_kelt/search-0.js")))
      found.push_back(r.name + " " + r.page + "#" + r.anchor + " " + r.line);
    return found;
  }
  Sandbox box;
  RunResult result;
};

// A row of the contents and a heading, as the page's fragments have them.
std::string row(const std::string& name, int line, const std::string& width,
                const std::string& pages, const std::string& anchor = "") {
  return "<tr><td><a href=\"#" + (anchor.empty() ? name : anchor) + "\">" + name +
         "</a></td><td class=\"kelt-num\"><a href=\"#L" + std::to_string(line) + "\">" +
         std::to_string(line) + "</a></td><td class=\"kelt-num\">" + width +
         "</td><td class=\"kelt-num\">" + pages + "</td></tr>\n";
}

std::string heading(const std::string& name, int line, const std::string& anchor = "") {
  return "<h2 id=\"" + (anchor.empty() ? name : anchor) + "\">" + name +
         " <span class=\"kelt-at\">line " + std::to_string(line) + "</span></h2>\n";
}

TEST_F(FunctionPages, AHeaderMadeByAMacroUnderItsFullName) {
  build({{"src/mac.c", kMacroMade}}, {"-m"});
  EXPECT_EQ(result.exit_code, 0);
  std::string page = box.read("site/src/mac.c.html");
  for (const std::string& part :
       {row("SYSCALL_DEFINE3(openat)", 1, "8", "1") + row("TEST_F(suite,name)", 5, "8", "1"),
        heading("SYSCALL_DEFINE3(openat)", 1), heading("TEST_F(suite,name)", 5)})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  EXPECT_EQ(search(), (std::vector<std::string>{
                          "SYSCALL_DEFINE3(openat) src/mac.c.html#SYSCALL_DEFINE3(openat) 1",
                          "TEST_F(suite,name) src/mac.c.html#TEST_F(suite,name) 5",
                      }));
}

TEST_F(FunctionPages, AFileLeftOpenShowsEachFunction) {
  build({{"src/open.c", kOpen}}, {});
  EXPECT_EQ(result.exit_code, 4);
  std::string page = box.read("site/src/open.c.html");
  EXPECT_NE(page.find(row("a", 1, "8", "1") + row("b", 6, "-", "-") + row("c", 13, "12", "1")),
            std::string::npos);
  // a and c with their pictures, b with the lines of its own faults
  EXPECT_EQ(count_of(page, "<svg "), 2);
  size_t b = page.find(heading("b", 6));
  size_t c = page.find(heading("c", 13));
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  const std::string why =
      "<div class=\"kelt-side\">\n<p class=\"kelt-failed\">not drawn: its structure is not "
      "complete</p>\n<pre class=\"kelt-console\">11 : &#39;}  (unrel)&#39; structure not allowed "
      "here\n8 : &#39;do (Loop)&#39; structure not completed\n7 : &#39;{ (Begin)&#39; structure "
      "not completed</pre>\n<pre class=\"kelt-source\" tabindex=\"0\"><code><span class=\"kelt-line\" id=\"L6\">";
  EXPECT_EQ(page.find(why), b + heading("b", 6).size());
  // b's lines stand under its heading, up to its closing brace
  size_t last = page.find("id=\"L11\"");
  EXPECT_GT(last, b);
  EXPECT_LT(last, c);
  EXPECT_EQ(page.find("<svg ", b), page.find("<svg ", c));
  EXPECT_EQ(search(), (std::vector<std::string>{"a src/open.c.html#a 1", "b src/open.c.html#b 6",
                                                "c src/open.c.html#c 13"}));
}

TEST_F(FunctionPages, AFunctionOfABranchThatIsNotRead) {
  build({{"src/gcd.c", kBranches}}, {"-m"});
  EXPECT_EQ(result.exit_code, 0);
  std::string page = box.read("site/src/gcd.c.html");
  EXPECT_NE(page.find(row("gcd", 2, "8", "1") + row("gcd", 8, "-", "-", "gcd-2")),
            std::string::npos);
  std::string second = heading("gcd", 8, "gcd-2");
  size_t at = page.find(second);
  ASSERT_NE(at, std::string::npos);
  // its doc comment above it, the line why it has no picture, its source
  EXPECT_EQ(page.find("<p class=\"kelt-doc\">by loops</p>\n<div class=\"kelt-side\">\n"
                      "<p class=\"kelt-failed\">not drawn: in a branch that -m does not read</p>\n"
                      "<pre class=\"kelt-source\" tabindex=\"0\"><code><span class=\"kelt-line\" id=\"L7\">",
                      at),
            at + second.size());
  EXPECT_EQ(count_of(page, "<svg "), 1);
  EXPECT_EQ(search(), (std::vector<std::string>{"gcd src/gcd.c.html#gcd 2",
                                                "gcd src/gcd.c.html#gcd-2 8"}));
  // -l keeps its list: the function that -m reads
  EXPECT_EQ(box.run({"-v", "-m", "-l", "src/gcd.c"}).out, "gcd 2 8 1\n");
}

}  // namespace
}  // namespace kelt::test
