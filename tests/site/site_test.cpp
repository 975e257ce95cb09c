// kelt -s: the site of a small tree, its files, pages, links, validity and
// the incremental runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "site/site_check.h"

namespace kelt::test {
namespace {

// The tree: a source with a doc comment, markup in its text and two
// functions of one name; one without structure; one that a URL and a page
// must escape, with trailing blanks and a name that begins with '_'; one
// left open; a UTF-8 one; one deep down.
const std::map<std::string, std::string> kTree = {
    {"src/main.c",
     "/* Adds the numbers. */\n"                      // 1
     "int add(int a, int b)\n"                        // 2
     "{\n"                                            // 3
     "  if (a < b && b > 0) return b;\n"              // 4
     "  return a + b;\n"                              // 5
     "}\n"                                            // 6
     "\n"                                             // 7
     "int dup(int x) { while (x) x--; return x; }\n"  // 8
     "int dup(int y) { for (;;) y++; }\n"},           // 9
    {"src/none.c", "int counter;\n"},
    {"src/odd & #1 %.c", "int odd(void) { if (x) y(); }  \nint _hidden(void) { while (1) ; }\n"},
    {"src/open.c", "void f(int x)\n{\n  x++;\n"},
    {"src/utf8.c",
     "/* Gr\xC3\xBC\xC3\x9F"
     "e */\nint gruss(void) { puts(\"\xC3\xA4\"); if (1) return 0; }\n"},
    {"src/d1/d2/d3/d4/deep.c", "int deep(int n) { do n--; while (n); return n; }\n"},
};

void write_tree(const Sandbox& box, const std::map<std::string, std::string>& tree) {
  for (const auto& [path, text] : tree) {
    std::string dir = box.path(path.substr(0, path.rfind('/')));
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    box.write(path, text);
  }
}

std::string generated(const std::string& nas) {
  return "Structogramm file 'site/" + nas + "' generated\n";
}

// a source that fails is named before its lines
const std::string kFirstRunConsole =
    generated("src/d1/d2/d3/d4/deep.nas") + generated("src/main.nas") +
    "Source 'src/none.c' failed with exit code 3:\n" + "No structure statement encountered\n" +
    generated("src/odd & #1 %.nas") + "Source 'src/open.c' failed with exit code 4:\n" +
    "2 : '{ (Begin)' structure not completed\n" + generated("src/utf8.nas") +
    "Site 'site/index.html' written: 6 sources, 6 drawn anew\n";

struct timespec mtime_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtim;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

class Site : public ::testing::Test {
 protected:
  void SetUp() override { write_tree(box, kTree); }
  RunResult build(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-s", "--site-files", "-osite", "-m", "-v"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("src");
    return box.run(args);
  }
  Sandbox box;
};

TEST_F(Site, WritesAPagePerSourceTheIndexTheSearchAndTheManifest) {
  RunResult r = build();
  EXPECT_EQ(r.out, kFirstRunConsole);
  EXPECT_EQ(r.exit_code, 4);  // the highest: the source left open
  std::vector<std::string> expected = {
      // the most complex functions: the seven with a decision (open.c's f
      // did not close), each with its thumbnail
      "_kelt/complex.html",
      "_kelt/complex/0.svg",
      "_kelt/complex/1.svg",
      "_kelt/complex/2.svg",
      "_kelt/complex/3.svg",
      "_kelt/complex/4.svg",
      "_kelt/complex/5.svg",
      "_kelt/complex/6.svg",
      "_kelt/lock",
      "_kelt/manifest.txt",
      "_kelt/search-0.js",
      "_kelt/search.js",
      "_kelt/site.css",
      "_kelt/site.js",
      // the pieces of the cross-reference, and the names each page uses
      "_kelt/x/src/d1/d2/d3/d4/deep.c.js",
      "_kelt/x/src/d1/d2/d3/d4/deep.c.u",
      "_kelt/x/src/main.c.js",
      "_kelt/x/src/main.c.u",
      "_kelt/x/src/none.c.js",
      "_kelt/x/src/none.c.u",
      "_kelt/x/src/odd & #1 %.c.js",
      "_kelt/x/src/odd & #1 %.c.u",
      "_kelt/x/src/open.c.js",
      "_kelt/x/src/open.c.u",
      "_kelt/x/src/utf8.c.js",
      "_kelt/x/src/utf8.c.u",
      "index.html",
      "src/d1/d2/d3/d4/deep.c.html",
      "src/d1/d2/d3/d4/deep.nas",
      "src/d1/d2/d3/d4/deep.svg",
      "src/d1/d2/d3/d4/index.html",  // a page per directory
      "src/d1/d2/d3/index.html",
      "src/d1/d2/index.html",
      "src/d1/index.html",
      "src/index.html",
      "src/main.c.html",
      "src/main.nas",
      "src/main.svg",
      "src/none.c.html",
      "src/none.nas",  // the empty drawing, as beside a source
      "src/odd & #1 %.c.html",
      "src/odd & #1 %.nas",
      "src/odd & #1 %.svg",
      "src/open.c.html",
      "src/utf8.c.html",
      "src/utf8.nas",
      "src/utf8.svg",
  };
  EXPECT_EQ(files_below(box.path("site")), expected);
}

TEST_F(Site, ThePageOfASourceShowsEveryFunctionWithItsPictureDocAndLines) {
  build();
  std::string page = box.read("site/src/main.c.html");
  EXPECT_NE(page.find("<title>src/main.c</title>"), std::string::npos);
  // the contents: name, line, width, pages of each function (the data of -l)
  EXPECT_NE(
      page.find("<tr><td><a href=\"#add\">add</a></td><td class=\"kelt-num\"><a href=\"#L2\">2</a>"
                "</td><td class=\"kelt-num\">12</td><td class=\"kelt-num\">1</td></tr>"),
      std::string::npos);
  // a second function of one name gets a suffix
  EXPECT_NE(page.find("<h2 id=\"dup\">dup <span class=\"kelt-at\">line 8</span></h2>"),
            std::string::npos);
  EXPECT_NE(page.find("<h2 id=\"dup-2\">dup <span class=\"kelt-at\">line 9</span></h2>"),
            std::string::npos);
  EXPECT_NE(page.find("<a href=\"#dup-2\">dup</a>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"kelt-doc\">Adds the numbers.</p>"), std::string::npos);
  // every line once, with its anchor, its text escaped
  EXPECT_EQ(count_of(page, "<span class=\"kelt-line\" id=\"L"), 9);
  for (int n = 1; n <= 9; ++n)
    EXPECT_EQ(count_of(page, " id=\"L" + std::to_string(n) + "\""), 1) << n;
  EXPECT_NE(
      page.find(
          "<a href=\"#L4\">4</a>  <i class=\"k\">if</i> (a &lt; b &amp;&amp; b &gt; 0) "
          "<i class=\"k\">return</i> b;\n"),
      std::string::npos);
  // three pictures, each a box of its own lines: the if of add on line 4
  EXPECT_EQ(count_of(page, "<svg "), 3);
  EXPECT_EQ(count_of(page, "<?xml"), 0);
  EXPECT_NE(page.find("<g class=\"nsd-if\" data-line=\"4\" data-end=\"4\">"), std::string::npos);
  EXPECT_NE(page.find("<g class=\"nsd-loop\" data-line=\"9\""), std::string::npos);
  EXPECT_NE(page.find("<title>main.c: dup</title>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"main.nas\">"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"main.svg\">"), std::string::npos);
}

// Functions of one name get their anchors by a count of that name: the
// first its name, the k-th name-k; a name like a line's anchor (L2) never
// has that anchor, and a suffix is never one that another has.
TEST_F(Site, AnchorsOfFunctionsOfOneName) {
  std::string source;
  for (const char* name : {"f", "L2", "f", "g", "f", "L2", "f_2"})
    source += std::string("int ") + name + "(int x) { while (x) x--; }\n";
  box.write("src/many.c", source);
  build();
  std::string page = box.read("site/src/many.c.html");
  std::vector<std::string> anchors;
  for (const std::string& id : attribute_values(page, "id")) {
    if (!(id.starts_with("L") && id.find_first_not_of("0123456789", 1) == std::string::npos) &&
        !id.starts_with("kelt"))
      anchors.push_back(id);
  }
  EXPECT_EQ(anchors, (std::vector<std::string>{"f", "L2-2", "f-2", "g", "f-3", "L2-3", "f_2"}));
}

// A line longer than the reader's pieces (1999 characters) is one line of
// the page, and the lines after it keep their numbers.
TEST_F(Site, ALongLineIsOneLine) {
  box.write("src/long.c",
            "int table[] = {" + repeat(" 1,", 1000) + " };\nint f(int x) { while (x) x--; }\n");
  build();
  std::string page = box.read("site/src/long.c.html");
  EXPECT_EQ(count_of(page, "<span class=\"kelt-line\""), 2);
  EXPECT_NE(page.find("<h2 id=\"f\">f <span class=\"kelt-at\">line 2</span></h2>"),
            std::string::npos);
  EXPECT_NE(page.find("<a href=\"#L2\">2</a>"), std::string::npos);
  EXPECT_NE(page.find("<g class=\"nsd-loop\" data-line=\"2\" data-end=\"2\">"), std::string::npos);
}

TEST_F(Site, ASourceThatDidNotDrawShowsWhyAndItsLines) {
  build();
  std::string open = box.read("site/src/open.c.html");
  EXPECT_NE(open.find("left open at line 2"), std::string::npos);
  EXPECT_NE(
      open.find(
          "<pre class=\"kelt-console\">2 : &#39;{ (Begin)&#39; structure not completed</pre>"),
      std::string::npos);
  EXPECT_EQ(count_of(open, "<span class=\"kelt-line\""), 3);
  EXPECT_EQ(count_of(open, "<svg "), 0);
  EXPECT_EQ(count_of(open, ".nas\""), 0);
  std::string none = box.read("site/src/none.c.html");
  EXPECT_NE(none.find("no structure"), std::string::npos);
  EXPECT_NE(none.find("No structure statement encountered"), std::string::npos);
}

TEST_F(Site, TheIndexHoldsTheTreeTotalsAndEscapedLinks) {
  build();
  std::string index = box.read("site/index.html");
  for (const char* total :
       {"Files: <strong>6</strong>", "Functions: <strong>8</strong>", "Drawn: <strong>4</strong>",
        "Left open: <strong>1</strong>", "Without structure: <strong>1</strong>"})
    EXPECT_NE(index.find(total), std::string::npos) << total;
  // the top directory, with its link; its files on its own page
  EXPECT_NE(index.find("<a href=\"src/index.html\">src/</a>"), std::string::npos);
  std::string src = box.read("site/src/index.html");
  EXPECT_NE(src.find("<a href=\"odd%20%26%20%231%20%25.c.html\">odd &amp; #1 %.c</a>"),
            std::string::npos);
  // one directory inside the other, down to the deep source
  EXPECT_NE(src.find("<a href=\"d1/index.html\">d1/</a>"), std::string::npos);
  EXPECT_NE(box.read("site/src/d1/d2/d3/index.html").find("<a href=\"d4/index.html\">d4/</a>"),
            std::string::npos);
  std::string search = box.read("site/_kelt/search.js");
  EXPECT_EQ(search, "kelt_search_table([[\"_hidden\",\"odd\"," +
                        std::to_string(box.read("site/_kelt/search-0.js").size()) + "]]);\n");
}

TEST_F(Site, EveryLinkAndAnchorOfEveryPageResolves) {
  build();
  EXPECT_EQ(broken_links(box.path("site")), std::vector<std::string>{});
  // the search's results are links too
  EXPECT_EQ(broken_search_rows(box.path("site")), std::vector<std::string>{});
  std::vector<SearchRow> rows = search_rows(box.read("site/_kelt/search-0.js"));
  std::vector<std::string> found;
  for (const SearchRow& r : rows)
    found.push_back(r.name + " " + r.page + "#" + r.anchor + " " + r.line);
  EXPECT_EQ(found, (std::vector<std::string>{
                       "_hidden src/odd%20%26%20%231%20%25.c.html#_hidden 2",
                       "add src/main.c.html#add 2",
                       "deep src/d1/d2/d3/d4/deep.c.html#deep 1",
                       "dup src/main.c.html#dup 8",
                       "dup src/main.c.html#dup-2 9",
                       "f src/open.c.html#f 1",
                       "gruss src/utf8.c.html#gruss 2",
                       "odd src/odd%20%26%20%231%20%25.c.html#odd 1",
                   }));
}

// Valid HTML5, checked by html-validate with its recommended rules, less
// two that are no rules of HTML: an id must begin with a letter (HTML
// allows any id without blanks, and a function's anchor is its name, such
// as __might_sleep), and no line may end in blanks (in a source line they
// are its content).
TEST_F(Site, EveryPageIsValidHtml) {
  std::string tools = node_tools();
  if (tools.empty()) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "the npm tools are not installed";
    GTEST_SKIP() << "html-validate is not installed (npm ci in tests/site/node; see .ci/run)";
  }
  build();
  EXPECT_TRUE(pages_valid(tools, box.path("site"), box.path("validate.txt")))
      << box.read("validate.txt");
}

TEST_F(Site, ASecondRunRedrawsOnlyWhatChanged) {
  build();
  std::vector<std::string> before = files_below(box.path("site"));
  std::map<std::string, struct timespec> times;
  for (const std::string& f : before) times[f] = mtime_of(box.path("site/" + f));
  box.write("src/main.c", kTree.at("src/main.c") + "int more(void) { while (1) ; }\n");
  ASSERT_EQ(std::remove(box.path("src/none.c").c_str()), 0);
  box.write("src/new.c", "int fresh(int a) { if (a) a++; }\n");
  RunResult r = build();
  EXPECT_EQ(r.out, generated("src/main.nas") + generated("src/new.nas") +
                       "Site 'site/index.html' written: 6 sources, 2 drawn anew\n");
  EXPECT_EQ(r.exit_code, 4);  // open.c, still left open
  for (const char* kept :
       {"src/odd & #1 %.c.html", "src/open.c.html", "src/utf8.c.html", "src/utf8.svg",
        "src/d1/d2/d3/d4/deep.c.html", "src/d1/d2/d3/d4/deep.nas"})
    EXPECT_TRUE(same_time(times[kept], mtime_of(box.path(std::string("site/") + kept)))) << kept;
  EXPECT_FALSE(same_time(times["src/main.c.html"], mtime_of(box.path("site/src/main.c.html"))));
  EXPECT_FALSE(box.exists("site/src/none.c.html"));
  EXPECT_FALSE(box.exists("site/src/none.nas"));
  EXPECT_TRUE(box.exists("site/src/new.c.html"));
  EXPECT_NE(box.read("site/src/main.c.html")
                .find("<h2 id=\"more\">more <span class=\"kelt-at\">line 10</span></h2>"),
            std::string::npos);
  EXPECT_NE(box.read("site/_kelt/search-0.js").find("fresh\\u0009"), std::string::npos);
  EXPECT_EQ(box.read("site/_kelt/search-0.js").find("counter"), std::string::npos);
  EXPECT_EQ(broken_links(box.path("site")), std::vector<std::string>{});

  // nothing changed: nothing drawn
  EXPECT_EQ(build().out, "Site 'site/index.html' written: 6 sources, 0 drawn anew\n");
  // other options draw all
  RunResult other = build({"-p80"});
  EXPECT_EQ(count_of(other.out, " generated\n"), 5);
  EXPECT_NE(other.out.find("written: 6 sources, 6 drawn anew\n"), std::string::npos);
}

// Two sources whose drawings would have one name (both of base main) take
// their whole names, in every run; once one is gone, the other is drawn
// under its base again, the names it had are removed, and the site is the
// one a clean build makes.
TEST_F(Site, SourcesOfOneBaseTakeTheirWholeNames) {
  box.write("src/main.v2.c", "int other(void) { while (1) ; }\n");
  RunResult first = build();
  EXPECT_NE(first.out.find(generated("src/main.c.nas") + generated("src/main.v2.c.nas")),
            std::string::npos)
      << first.out;
  EXPECT_EQ(first.exit_code, 4);
  for (const char* name : {"src/main.c.nas", "src/main.c.svg", "src/main.c.html",
                           "src/main.v2.c.nas", "src/main.v2.c.svg", "src/main.v2.c.html"})
    EXPECT_TRUE(box.exists(std::string("site/") + name)) << name;
  EXPECT_FALSE(box.exists("site/src/main.nas"));
  EXPECT_NE(box.read("site/src/main.v2.c.html").find("<a href=\"main.v2.c.nas\">"),
            std::string::npos);
  EXPECT_NE(box.read("site/src/index.html").find("<a href=\"main.v2.c.svg\">"), std::string::npos);
  EXPECT_EQ(broken_links(box.path("site")), std::vector<std::string>{});

  box.write("src/main.v2.c", "int other(void) { for (;;) ; }\n");
  EXPECT_EQ(build().out, generated("src/main.v2.c.nas") +
                             "Site 'site/index.html' written: 7 sources, 1 drawn anew\n");

  ASSERT_EQ(std::remove(box.path("src/main.v2.c").c_str()), 0);
  EXPECT_EQ(build().out,
            generated("src/main.nas") + "Site 'site/index.html' written: 6 sources, 1 drawn anew\n");
  Sandbox clean;
  write_tree(clean, kTree);
  clean.run({"-s", "--site-files", "-osite", "-m", "-v", "src"});
  EXPECT_EQ(contents_below(box.path("site")), contents_below(clean.path("site")));
}

TEST_F(Site, ADirectoryOfOtherFilesIsRefusedAndLeftAsItIs) {
  ASSERT_EQ(std::system(("mkdir '" + box.path("mine") + "'").c_str()), 0);
  box.write("mine/notes.txt", "mine\n");
  RunResult r = box.run({"-s", "-omine", "-m", "-v", "src"});
  EXPECT_EQ(r.out, "Site directory 'mine' holds files that are not a site's: nothing written\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(files_below(box.path("mine")), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(box.read("mine/notes.txt"), "mine\n");

  // a call that cannot make a site makes nothing
  const std::pair<std::vector<std::string>, std::string> kRefused[] = {
      {{"-s", "-m", "src"}, "Option -s needs an output directory: -o<dir>\n"},
      {{"-s", "-oout", "-l", "src"},
       "Options -f and -l do not go with -s: a site draws every function\n"},
      {{"-fadd", "-s", "-oout", "src"},
       "Options -f and -l do not go with -s: a site draws every function\n"},
  };
  for (const auto& [args, line] : kRefused) {
    RunResult refused = box.run(args);
    EXPECT_EQ(refused.out, line);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_FALSE(box.exists("out"));
  }
}

}  // namespace
}  // namespace kelt::test

namespace kelt::test {
namespace {

// The site of the bundled examples, as the README shows it: a page for
// each, every function with its picture, every link whole.
TEST(SiteOfExamples, EveryExampleHasItsPageAndPicture) {
  Sandbox box;
  std::string examples = std::string(KELT_SOURCE_DIR) + "/examples";
  RunResult r = box.run({"-s", "-osite", "-m", "-v", examples});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("Site 'site/index.html' written: 7 sources, 7 drawn anew\n"),
            std::string::npos);
  std::string rel = std::filesystem::path(examples).relative_path().string();
  for (const char* name :
       {"braceless", "branches", "loops", "macros", "nested", "switch", "wide"}) {
    std::string page = box.read("site/" + rel + "/" + name + ".c.html");
    EXPECT_GE(count_of(page, "<svg "), 1) << name;
    EXPECT_GE(count_of(page, "<g class=\"nsd-block\" data-line="), 1) << name;
  }
  EXPECT_EQ(broken_links(box.path("site")), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelt::test
