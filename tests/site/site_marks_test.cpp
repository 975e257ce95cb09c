// What a page gives its script to mark by: the source lines of every box and
// text line of a picture, a box that ends on its closing brace (an empty
// else, a loop's brace on its own line), the doc comment shown once, and
// the site's name. Every expectation is worked out by hand from the source.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "site/site_check.h"

namespace kelt::test {
namespace {

const char* const kCount =
    "#define N 3\n"                   // 1
    "struct s { int a; };\n"          // 2
    "/* count: counts things */\n"    // 3
    "int count(int x)\n"              // 4
    "{\n"                             // 5
    "\tint y = 0;\n"                  // 6
    "\tif (x > 0) {\n"                // 7
    "\t\ty = 1;\n"                    // 8
    "\t} else {\n"                    // 9
    "\t}\n"                           // 10
    "\twhile (x--) {\n"               // 11
    "\t\ty += 2;\n"                   // 12
    "\t\tif (y > N)\n"                // 13
    "\t\t\tbreak;\n"                  // 14
    "\t}\n"                           // 15
    "\treturn y;\n"                   // 16
    "}\n"                             // 17
    "\n"                              // 18
    "static void other(void)\n"       // 19
    "{\n"                             // 20
    "\tswitch (N) {\n"                // 21
    "\tcase 1:\n"                     // 22
    "\t\tputs(\"a\");\n"              // 23
    "\t\tbreak;\n"                    // 24
    "\tdefault:\n"                    // 25
    "\t\tputs(\"b\");\n"              // 26
    "\t}\n"                           // 27
    "}\n";                            // 28

void write_tree(const Sandbox& box, const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    std::filesystem::create_directories(std::filesystem::path(box.path(f)).parent_path());
    box.write(f, kCount);
  }
}

// The section of the page that holds the function of this anchor.
std::string section_of(const std::string& page, const std::string& anchor) {
  size_t at = page.find("<h2 id=\"" + anchor + "\">");
  if (at == std::string::npos) return "";
  return page.substr(at, page.find("</section>", at) - at);
}

// The value of attribute name in tag, or "".
std::string attribute_of(const std::string& tag, const std::string& name) {
  size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  at += name.size() + 3;
  return tag.substr(at, tag.find('"', at) - at);
}

// "class first-last" of every element of the picture that carries lines.
std::vector<std::string> ranges_of(const std::string& section, const std::string& element) {
  std::vector<std::string> out;
  const std::string open = "<" + element + " ";
  for (size_t at = section.find(open); at != std::string::npos; at = section.find(open, at + 1)) {
    std::string tag = section.substr(at, section.find('>', at) - at);
    std::string first = attribute_of(tag, "data-line");
    if (first.empty()) continue;
    std::string last = attribute_of(tag, "data-end");
    std::string cls = attribute_of(tag, "class");
    out.push_back((cls.empty() ? "" : cls + " ") + first + "-" + last.substr(0, last.find(' ')));
  }
  return out;
}

TEST(SiteMarks, BoxesEndOnTheirClosingBraceAndEveryTextLineHasItsLines) {
  Sandbox box;
  write_tree(box, {"src/lib/a.c"});
  ASSERT_EQ(box.run({"-s", "-osite", "-m", "src"}).exit_code, 0);
  std::string page = box.read("site/src/lib/a.c.html");
  // the body from its brace to its closing brace; the if over its empty
  // else up to that else's brace; each column, then its block; the loop and
  // its body up to the brace on a line of its own; the braceless if to its
  // statement
  EXPECT_EQ(ranges_of(section_of(page, "count"), "g"),
            (std::vector<std::string>{"nsd-block 5-17", "nsd-if 7-10", "nsd-block 7-9",
                                      "nsd-block 7-9", "nsd-block 9-10", "nsd-block 9-10",
                                      "nsd-loop 11-15", "nsd-block 11-15", "nsd-if 13-14",
                                      "nsd-block 13-14"}));
  // every statement and the header on their own lines; each label and
  // condition on its structure's line
  EXPECT_EQ(ranges_of(section_of(page, "count"), "text"),
            (std::vector<std::string>{"4-4", "6-6", "nsd-label 7-7", "nsd-cond 7-7", "8-8",
                                      "nsd-label 11-11", "nsd-cond 11-11", "12-12",
                                      "nsd-label 13-13", "nsd-cond 13-13", "14-14", "16-16"}));
  // the case labels (1, F) are the drawing's own, the case's value is text
  EXPECT_EQ(ranges_of(section_of(page, "other"), "text"),
            (std::vector<std::string>{"19-19", "nsd-label 21-21", "nsd-cond 21-21", "22-22",
                                      "23-23", "24-24", "26-26"}));
  // the switch up to its closing brace, each case to its last statement
  EXPECT_EQ(ranges_of(section_of(page, "other"), "g"),
            (std::vector<std::string>{"nsd-block 20-28", "nsd-switch 21-27", "nsd-block 22-24",
                                      "nsd-block 25-26"}));
}

TEST(SiteMarks, TheDocCommentStandsAboveThePictureAndInTheSourceOnly) {
  Sandbox box;
  write_tree(box, {"src/lib/a.c", "plain/a.c"});
  ASSERT_EQ(box.run({"-s", "--site-files", "-osite", "-m", "src"}).exit_code, 0);
  std::string count = section_of(box.read("site/src/lib/a.c.html"), "count");
  EXPECT_EQ(count_of(count, "<p class=\"kelt-doc\">count: counts things</p>"), 1);
  EXPECT_EQ(count_of(count, "id=\"L3\""), 1);
  // the picture begins with the header, one text line in its first group
  EXPECT_EQ(count_of(count, "counts things"), 2);
  EXPECT_EQ(count_of(count, "data-line=\"3\""), 0);
  // the drawing of the file keeps the comment, byte for byte as without -s
  ASSERT_EQ(box.run({"-m", "plain/a.c"}).exit_code, 0);
  EXPECT_EQ(box.read("site/src/lib/a.nas"), box.read("plain/a.nas"));
  EXPECT_EQ(count_of(box.read("plain/a.nas"), "count: counts things"), 1);
}

// The name of the site in its index and on every page's way back to it.
struct TitleCase {
  std::vector<std::string> files;
  std::vector<std::string> args;  // the PATHs and options besides -s -osite
  const char* title;
};

const TitleCase kTitles[] = {
    // the directory that holds every PATH
    {{"src/lib/a.c", "src/other/b.c"}, {"src/lib", "src/other/b.c"}, "src"},
    // a file's own directory
    {{"tree/lib/a.c"}, {"tree/lib/a.c"}, "lib"},
    // files of the current directory name none: the site's own
    {{"a.c"}, {"a.c"}, "site"},
    // the title given, escaped for HTML
    {{"src/a.c"}, {"--title=Tom & Jerry 2", "src"}, "Tom &amp; Jerry 2"},
};

TEST(SiteMarks, TheSiteIsNamedForTheDirectoryOfItsPaths) {
  for (const TitleCase& c : kTitles) {
    SCOPED_TRACE(c.title);
    Sandbox box;
    write_tree(box, c.files);
    std::vector<std::string> args = {"-s", "-osite"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(box.run(args).exit_code, 0);
    std::string index = box.read("site/index.html");
    EXPECT_EQ(count_of(index, std::string("<h1>") + c.title + "</h1>"), 1);
    EXPECT_EQ(count_of(index, std::string(">Index of ") + c.title + "</a>"), 1);
  }
}

// --title needs its text: without one it is an invalid parameter, and
// nothing is written.
TEST(SiteMarks, AnEmptyTitleIsRefused) {
  Sandbox box;
  write_tree(box, {"src/a.c"});
  RunResult r = box.run({"-s", "-osite", "--title=", "src"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Invalid parameter '--title='\n");
  EXPECT_FALSE(box.exists("site"));
}

}  // namespace
}  // namespace kelt::test
