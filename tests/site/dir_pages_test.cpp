// kelt -s: the page of every directory with its totals and its table of
// functions (lines of source, depth of nesting, decisions, derived by hand
// below), the breadcrumbs, the index of the top directories, the page of the
// most complex functions, and what a rerun does with a directory that is gone
// and with a manifest that has no measures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "site/site_check.h"

namespace kelt::test {
namespace {

// The measures as the README defines them, line numbers on the right.
const std::map<std::string, std::string> kTree = {
    {"src/k/sched/core.c",
     "int pick(int n)\n"       // 1   pick: lines 1-12: 12
     "{\n"                     // 2
     "  int best = 0;\n"       // 3
     "  while (n > 0) {\n"     // 4   a loop: decision 1, depth 1
     "    if (n % 2)\n"        // 5   an if inside it: decision 2, depth 2
     "      best = n;\n"       // 6
     "    else if (n % 3)\n"   // 7   an if in its else: decision 3, depth 3
     "      best--;\n"         // 8
     "    n--;\n"              // 9
     "  }\n"                   // 10
     "  return best;\n"        // 11
     "}\n"                     // 12
     "\n"                      // 13
     "void tick(int c)\n"      // 14  tick: lines 14-25: 12
     "{\n"                     // 15
     "  switch (c) {\n"        // 16  a switch: no decision, depth 1
     "  case 1:\n"             // 17  a case label: decision 1
     "    c++;\n"              // 18
     "    break;\n"            // 19
     "  case 2:\n"             // 20  decision 2
     "    for (;;) c--;\n"     // 21  a loop in the switch: decision 3, depth 2
     "  default:\n"            // 22  default is no decision
     "    c = 0;\n"            // 23
     "  }\n"                   // 24
     "}\n"                     // 25
     "\n"                      // 26
     "int idle(void) { return 0; }\n"},  // 27 idle: 1 line, depth 0, no decision
    {"src/k/sched/fair.c",
     "int fair(int a, int b)\n"  // 1   fair: 9 lines
     "{\n"                       // 2
     "  do {\n"                  // 3   a loop: decision 1, depth 1
     "    a++;\n"                // 4
     "  } while (a < b);\n"      // 5
     "  if (a && b)\n"           // 6   an if beside it: decision 2, depth 1
     "    return a;\n"           // 7
     "  return b;\n"             // 8
     "}\n"},                     // 9
    // main: 1 line, an if and a loop beside it: 2 decisions, depth 1
    {"src/k/main.c", "int main(void) { if (1) return 0; while (0) ; return 1; }\n"},
    // broken: its body never closes: lines 1 to the last, 3; not measured
    {"src/k/open.c", "void broken(int x)\n{\n  x++;\n"},
    {"src/top.c", "int top(void) { return 2; }\n"},
};

const std::vector<std::string> kBuild = {"-s", "-osite", "-v", "src"};

void write_tree(const Sandbox& box) {
  for (const auto& [path, text] : kTree) {
    std::filesystem::create_directories(std::filesystem::path(box.path(path)).parent_path());
    box.write(path, text);
  }
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string num(const std::string& n) { return "<td class=\"kelt-num\">" + n + "</td>"; }
std::string cell(const std::string& n) { return "<td>" + n + "</td>"; }

// A row of a table of functions up to its width, which the layout decides.
std::string row_start(const std::string& page, const std::string& name, const std::string& file,
                      const std::string& lines, const std::string& depth,
                      const std::string& decisions) {
  return "<tr><td><a href=\"" + page + "#" + name + "\">" + name + "</a></td><td>" + file +
         "</td>" + cell(lines) + cell(depth) + cell(decisions);
}

// The first cells of the rows of a table of functions, in their order.
std::vector<std::string> row_names(const std::string& page) {
  std::vector<std::string> names;
  size_t at = page.find("class=\"kelt-fn-table\"");
  for (size_t end = page.find("</table>", at);
       at != std::string::npos && (at = page.find("<tr><td><a href=\"", at)) < end; ++at) {
    size_t from = page.find("\">", at) + 2;
    names.push_back(page.substr(from, page.find("</a>", from) - from));
  }
  return names;
}

class DirPages : public ::testing::Test {
 protected:
  void SetUp() override {
    write_tree(box);
    RunResult r = box.run(kBuild);
    ASSERT_EQ(r.exit_code, 4) << r.out;
  }
  Sandbox box;
};

TEST_F(DirPages, ADirectoryPageHasItsTotalsSubdirectoriesFilesAndFunctions) {
  std::string k = box.read("site/src/k/index.html");
  for (const char* total : {"<li>Files: <strong>4</strong></li>", "<li>Functions: <strong>6</strong></li>",
                            "<li>Drawn: <strong>3</strong></li>", "<li>Left open: <strong>1</strong></li>"})
    EXPECT_TRUE(has(k, total)) << total;
  // the subdirectory with the totals of everything below it
  EXPECT_TRUE(has(k, "<tr><td><a href=\"sched/index.html\">sched/</a></td>" + num("2") + num("4") +
                         num("2") + "<td></td></tr>"));
  EXPECT_TRUE(has(k, "<a href=\"open.c.html\">open.c</a> <span class=\"kelt-status kelt-failed\">"
                     "left open at line 2</span> <span>1 function</span>"));
  // its own files' functions only, in the order of file and line
  EXPECT_EQ(row_names(k), (std::vector<std::string>{"main", "broken"}));
  EXPECT_TRUE(has(k, row_start("main.c.html", "main", "main.c", "1", "1", "2")));
  EXPECT_TRUE(has(k, row_start("open.c.html", "broken", "open.c", "3", "-", "-") + cell("-") +
                         cell("-") + "<td>left open</td></tr>"));

  std::string sched = box.read("site/src/k/sched/index.html");
  EXPECT_EQ(row_names(sched), (std::vector<std::string>{"pick", "tick", "idle", "fair"}));
  EXPECT_TRUE(has(sched, row_start("core.c.html", "pick", "core.c", "12", "3", "3")));
  EXPECT_TRUE(has(sched, row_start("core.c.html", "tick", "core.c", "12", "2", "3")));
  EXPECT_TRUE(has(sched, row_start("core.c.html", "idle", "core.c", "1", "0", "0")));
  EXPECT_TRUE(has(sched, row_start("fair.c.html", "fair", "fair.c", "9", "1", "2")));
  EXPECT_FALSE(has(sched, "kelt-dirs"));  // no subdirectory, no table of them
}

TEST_F(DirPages, TheIndexListsTheTopDirectoriesAndItsOwnFiles) {
  std::string index = box.read("site/index.html");
  EXPECT_TRUE(has(index, "<li>Files: <strong>5</strong></li>"));
  EXPECT_TRUE(has(index, "<tr><td><a href=\"src/index.html\">src/</a></td>" + num("5") + num("7") +
                             num("4") + "<td>1 Left open</td></tr>"));
  // nothing below the top directory
  EXPECT_FALSE(has(index, "core.c"));
  EXPECT_TRUE(has(index, "<a href=\"_kelt/complex.html\">The most complex functions</a>"));
  std::string src = box.read("site/src/index.html");
  EXPECT_TRUE(has(src, "<a href=\"top.c.html\">top.c</a>"));
  EXPECT_TRUE(has(src, "<a href=\"k/index.html\">k/</a>"));
  EXPECT_EQ(row_names(src), (std::vector<std::string>{"top"}));
  EXPECT_EQ(broken_links(box.path("site")), std::vector<std::string>{});
  std::string tools = node_tools();
  if (!tools.empty()) {
    EXPECT_TRUE(pages_valid(tools, box.path("site"), box.path("report.txt")))
        << box.read("report.txt");
  }
}

TEST_F(DirPages, EveryPageHasABreadcrumbOfLinks) {
  // the site's name is the directory of the PATH: src
  const std::string open = "<nav class=\"kelt-crumbs\" aria-label=\"Breadcrumb\"><ol>\n";
  EXPECT_TRUE(has(box.read("site/src/k/sched/core.c.html"),
                  open + "<li><a href=\"../../../index.html\">src</a></li>\n"
                         "<li><a href=\"../../../src/index.html\">src</a></li>\n"
                         "<li><a href=\"../../../src/k/index.html\">k</a></li>\n"
                         "<li><a href=\"../../../src/k/sched/index.html\">sched</a></li>\n"
                         "<li><a href=\"../../../src/k/sched/core.c.html\" aria-current=\"page\">"
                         "core.c</a></li>\n</ol></nav>"));
  EXPECT_TRUE(has(box.read("site/src/k/sched/index.html"),
                  open + "<li><a href=\"../../../index.html\">src</a></li>\n"
                         "<li><a href=\"../../../src/index.html\">src</a></li>\n"
                         "<li><a href=\"../../../src/k/index.html\">k</a></li>\n"
                         "<li><a href=\"../../../src/k/sched/index.html\" aria-current=\"page\">"
                         "sched</a></li>\n</ol></nav>"));
  EXPECT_TRUE(has(box.read("site/index.html"),
                  open + "<li><a href=\"index.html\" aria-current=\"page\">src</a></li>\n</ol></nav>"));
}

TEST_F(DirPages, TheComplexPageOrdersByDecisionsThenDepthThenPlace) {
  std::string page = box.read("site/_kelt/complex.html");
  // pick and tick: 3 decisions, pick the deeper; main and fair: 2 at depth 1,
  // main.c first by its path; idle and top have none, broken is not measured
  std::vector<std::string> order;
  for (size_t at = 0; (at = page.find("<span class=\"kelt-complex-name\">", at)) != std::string::npos;) {
    at = page.find('>', at) + 1;
    order.push_back(page.substr(at, page.find('<', at) - at));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"pick", "tick", "main", "fair"}));
  EXPECT_TRUE(has(page, "<li><a href=\"../src/k/sched/core.c.html#pick\">"
                        "<span class=\"kelt-complex-name\">pick</span> "
                        "<span class=\"kelt-where\">src/k/sched/core.c, line 1</span>\n"
                        "<span class=\"kelt-complex-measures\">3 decisions, depth 3, 12 lines</span>\n"
                        "<img src=\"complex/0.svg\""));
  // each thumbnail is its function's picture as its page has it, standing
  // alone: with the namespace, and the style and white ground that the
  // page's style sheet gives the picture there
  const std::string ns = " xmlns=\"http://www.w3.org/2000/svg\"";
  const std::string style_start = "\n<style type=\"text/css\">";
  const std::string ground = "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  for (const char* n : {"0", "1", "2", "3"}) {
    std::string svg = box.read(std::string("site/_kelt/complex/") + n + ".svg");
    ASSERT_EQ(svg.rfind("<svg" + ns, 0), 0u) << n;
    size_t head = svg.find('>') + 1;
    ASSERT_EQ(svg.compare(head, style_start.size(), style_start), 0) << n;
    size_t body = svg.find(ground, head);
    ASSERT_NE(body, std::string::npos) << n;
    std::string as_on_page =
        "<svg" + svg.substr(4 + ns.size(), head - 4 - ns.size()) + svg.substr(body + ground.size());
    EXPECT_TRUE(has(box.read(n[0] == '3' ? "site/src/k/sched/fair.c.html"
                             : n[0] == '2' ? "site/src/k/main.c.html"
                                           : "site/src/k/sched/core.c.html"),
                    as_on_page))
        << n;
  }
  EXPECT_FALSE(box.exists("site/_kelt/complex/4.svg"));
}

TEST_F(DirPages, ADirectoryThatIsGoneLosesItsPageAndAFunctionItsThumbnail) {
  std::filesystem::remove_all(box.path("src/k/sched"));
  RunResult again = box.run(kBuild);
  EXPECT_EQ(again.out, "Site 'site/index.html' written: 3 sources, 0 drawn anew\n");
  EXPECT_FALSE(box.exists("site/src/k/sched/index.html"));
  EXPECT_FALSE(box.exists("site/src/k/sched"));
  EXPECT_FALSE(has(box.read("site/src/k/index.html"), "sched/"));
  // main alone is left with a decision
  EXPECT_TRUE(box.exists("site/_kelt/complex/0.svg"));
  EXPECT_FALSE(box.exists("site/_kelt/complex/1.svg"));
  EXPECT_EQ(broken_links(box.path("site")), std::vector<std::string>{});
}

TEST_F(DirPages, AManifestWithoutMeasuresHasItsSourcesDrawnAgain) {
  std::string manifest = box.read("site/_kelt/manifest.txt");
  std::string without;
  for (size_t at = 0, end; (end = manifest.find('\n', at)) != std::string::npos; at = end + 1) {
    if (manifest.compare(at, 2, "M ") != 0) without += manifest.substr(at, end + 1 - at);
  }
  ASSERT_NE(without, manifest);
  box.write("site/_kelt/manifest.txt", without);
  RunResult again = box.run(kBuild);
  // every source has a function, so every record lacks its measures
  EXPECT_TRUE(has(again.out, "Site 'site/index.html' written: 5 sources, 5 drawn anew\n"))
      << again.out;
  EXPECT_EQ(box.read("site/_kelt/manifest.txt"), manifest);
}

}  // namespace
}  // namespace kelt::test
