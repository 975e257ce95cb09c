// The site in a real browser: the Debian chromium, driven through
// puppeteer-core by tests/site/node/browser_check.mjs, over a site built
// from the disk, read through file://: the search, the way to a function,
// the marks by mouse and by keyboard, the dark scheme and the print style.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/png_reader.h"
#include "site/browser_run.h"
#include "site/site_check.h"

namespace kelt::test {
namespace {

// "[x,y,w,h]" as whole pixels.
std::vector<long long> rect_of(const std::string& json) {
  std::vector<long long> v;
  std::string digits;
  for (char c : json + ",") {
    if ((c >= '0' && c <= '9') || c == '.' || c == '-') {
      digits += c;
    } else if (!digits.empty()) {
      v.push_back(static_cast<long long>(std::stod(digits)));
      digits.clear();
    }
  }
  return v;
}

// The pixels of the rectangle darker than grey 128.
long long ink_in(const GreyImage& img, const std::vector<long long>& r) {
  long long n = 0;
  for (long long y = r[1]; y < r[1] + r[3]; ++y)
    for (long long x = r[0]; x < r[0] + r[2]; ++x) n += img.at(x, y) < 128 ? 1 : 0;
  return n;
}

// What the script finds in the site below, step by step.
const std::pair<const char*, const char*> kFindings[] = {
    {"search_shown", "true"},
    {"hits", "greet"},
    // the index and the one piece of the search, nothing else
    {"scripts", "site.js,search.js,search-0.js"},
    {"page", "greet.c.html"},
    {"hash", "#greet"},
    // the picture at its own size, however wide: its text as large as the source's
    {"picture_scale", "1.00"},
    // the if and the lines it stands for; a click on its first line marks
    // the smallest text that holds it, the if's condition
    {"box_lines", "[5,6]"},
    {"marked_lines", "L5,L6"},
    {"line_marks", "text.nsd-cond"},
    // Enter on the first box, the body from its brace to its closing brace
    {"enter_marks", "6"},
    // the dark scheme's ground; printed, the first function right below the
    // page's head (no page of the head alone), its picture as wide as the
    // page, without the bar
    {"dark_ground", "rgb(22, 23, 24)"},
    {"print", "auto,none,true"},
    {"problems", "none"},
};

TEST(SiteInBrowser, SearchFollowTheResultAndMarkABoxAndItsLines) {
  need_browser();
  if (IsSkipped() || HasFatalFailure()) return;
  Sandbox box;
  ASSERT_EQ(std::system(("mkdir -p " + shell_word(box.path("src/sub")) + " " +
                         shell_word(box.path("shots")))
                            .c_str()),
            0);
  box.write("src/sub/greet.c",
            "/* Says hello. */\nint greet(int n)\n{\n  puts(\"hi\");\n  if (n > 1)\n    n--;\n  "
            "return n;\n}\n");
  box.write("src/other.c", "int other(void) { while (1) ; }\n");
  // pictures wider than the window (-G -p240: 1904 units)
  ASSERT_EQ(box.run({"-s", "-osite", "-m", "-v", "-G", "-p240", "src"}).exit_code, 0);

  // "ree" is inside the name, not its start: the search finds substrings too
  std::map<std::string, std::string> f =
      run_script(box, "browser_check.mjs",
                 shell_word(box.path("site")) + " " + shell_word(box.path("shots")) +
                     " ree greet 'g.nsd-if'");
  ASSERT_FALSE(HasFailure());
  for (const auto& [name, value] : kFindings) EXPECT_EQ(f[name], value) << name;

  // the picture and the source stand in the window, with ink where they are
  GreyImage page = read_png(box.read("shots/page.png"));
  ASSERT_EQ(page.error, "");
  std::vector<long long> picture = rect_of(f["picture"]);
  std::vector<long long> source = rect_of(f["source"]);
  ASSERT_EQ(picture.size(), 4u);
  ASSERT_EQ(source.size(), 4u);
  EXPECT_GE(picture[1], 0);
  EXPECT_LT(picture[1] + picture[3], std::stoll(f["viewport"]));
  EXPECT_GT(ink_in(page, picture), 500);
  EXPECT_GT(ink_in(page, source), 200);
  // the marked line's ground is the mark's colour, the line above it not
  GreyImage marked = read_png(box.read("shots/marked.png"));
  ASSERT_EQ(marked.error, "");
  std::vector<long long> line = rect_of(f["marked_box"]);
  ASSERT_EQ(line.size(), 4u);
  long long x = line[0] + line[2] - 20, y = line[1] + line[3] / 2;
  EXPECT_LT(marked.at(x, y), 244);
  EXPECT_GT(marked.at(x, y), 200);
  EXPECT_GE(marked.at(x, y - line[3]), 245);
  EXPECT_LT(marked.at(x, y), page.at(x, y));
}

}  // namespace
}  // namespace kelt::test

namespace kelt::test {
namespace {

// A function of one line of text in a file of its own.
std::string function_of(const std::string& header) { return header + "\n{\n  return 0;\n}\n"; }

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The tree of the search test: llseek and its relatives, a system call made
// by a macro, uni2char in 60 files (10 under fs/), a name that is no UTF-8
// and one with ; & #, and 6,000 functions of long macro-made names that
// spread the index over four pieces, between the first llseek hits and the
// last.
void write_search_tree(const Sandbox& box) {
  std::map<std::string, std::string> tree = {
      {"src/a/llseek.c", function_of("int llseek(int f)")},
      {"src/b/llseek.c", function_of("int llseek(int f)")},
      {"src/fs/read_write.c",
       function_of("loff_t default_llseek(int f)") + function_of("loff_t no_llseek(int f)") +
           function_of("loff_t vfs_llseek(int f)") +
           function_of("SYSCALL_DEFINE3(lseek, unsigned int, fd, off_t, offset, int, whence)")},
      {"src/\xe4.c", function_of("int latin1(void)")},
      {"src/a;b&c#d.c", function_of("int punct(void)")},
  };
  for (int k = 0; k < 60; ++k)
    tree[(k < 50 ? "src/nls/nls_" : "src/fs/sub/nls_") + two_digits(k) + ".c"] =
        function_of("static int uni2char(int u)");
  std::string pad(56, 'x');
  for (int file = 0; file < 30; ++file) {
    std::string text;
    for (int k = 0; k < 200; ++k)
      text += function_of("TEST_F(suite_" + two_digits(file) + pad + ", case_" +
                          std::to_string(k) + pad + ")");
    tree["src/pad/pad_" + two_digits(file) + ".c"] = text;
  }
  for (const auto& [path, text] : tree) {
    std::filesystem::create_directories(std::filesystem::path(box.path(path)).parent_path());
    box.write(path, text);
  }
}

// What the search shows, query by query (each derived from the tree above:
// hits whose name or macro argument begins with the query first, each kind
// in the order of the names).
const std::pair<const char*, const char*> kSearchFindings[] = {
    {"llseek_status", "5 functions in 3 files"},
    {"llseek_hits", "llseek,llseek,default_llseek,no_llseek,vfs_llseek"},
    {"lseek_status", "6 functions in 3 files"},
    {"lseek_hits", "SYSCALL_DEFINE3(lseek),default_llseek,llseek,llseek,no_llseek,vfs_llseek"},
    {"macro_status", "1 function in 1 file"},
    {"macro_whole", "1 function in 1 file SYSCALL_DEFINE3(lseek)"},
    {"uni2char_status", "60 functions in 60 files"},
    {"uni2char_listed", "50"},
    {"uni2char_scrolled", "60"},
    {"uni2char_last", "src/nls/nls_49.c:1"},
    {"uni2char_distinct", "60"},
    {"uni2char_key_last", "kelt-result-59 src/nls/nls_49.c:1"},
    {"path_status", "10 functions in 10 files"},
    {"path_places", "src/fs/sub/"},
    // the byte that is no UTF-8 stays an escape; ; & # are shown as they are
    {"latin1_place", "src/%E4.c:1"},
    {"punct_place", "src/a;b&c#d.c:1"},
    {"closed_on_leaving", "true"},
    {"open_on_return", "true"},
    {"enter_opens", "a/llseek.c.html#llseek"},
    {"open_again", "true"},
    {"closed_on_follow", "true"},
    {"problems", "none"},
};

TEST(SiteInBrowser, SearchCountsReachesNarrowsAndCloses) {
  need_browser();
  if (IsSkipped() || HasFatalFailure()) return;
  Sandbox box;
  write_search_tree(box);
  ASSERT_EQ(box.run({"-s", "-osite", "-m", "-v", "-j4", "src"}).exit_code, 0);
  ASSERT_TRUE(box.exists("site/_kelt/search-3.js"));
  ASSERT_FALSE(box.exists("site/_kelt/search-4.js"));
  std::map<std::string, std::string> f =
      run_script(box, "search_check.mjs", shell_word(box.path("site")));
  ASSERT_FALSE(HasFailure());
  for (const auto& [name, value] : kSearchFindings) EXPECT_EQ(f[name], value) << name;
  // the pieces arrive in any order: the first holds four of the five, the
  // last the fifth, and a count so far is said only while one is missing
  const std::string so_far = "4 functions found so far; searching the rest of the index…|";
  std::string statuses = f["llseek_statuses"];
  EXPECT_TRUE(statuses == "Searching…|5 functions in 3 files" ||
              statuses == "Searching…|" + so_far + "5 functions in 3 files")
      << statuses;
}

}  // namespace
}  // namespace kelt::test

namespace kelt::test {
namespace {

// The source of the screens test: a define and a struct before the
// functions, a switch, a doc comment with a line wider than a phone, and a
// function whose loop makes the page longer than the window.
std::string screens_source() {
  std::string s =
      "#define N 3\n"                       // 1
      "struct pair { int a; int b; };\n"    // 2
      "\n"                                  // 3
      "static void other(void)\n"           // 4
      "{\n"                                 // 5
      "\tswitch (N) {\n"                    // 6
      "\tcase 1:\n"                         // 7
      "\t\tputs(\"a\");\n"                  // 8
      "\t\tbreak;\n"                        // 9
      "\tdefault:\n"                        // 10
      "\t\tputs(\"b\");\n"                  // 11
      "\t}\n"                               // 12
      "}\n"                                 // 13
      "\n"                                  // 14
      "/**\n"                               // 15
      " * count - counts\n"                 // 16
      " * " + std::string(130, '=') + "\n"  // 17
      " */\n"                               // 18
      "int count(int x)\n"                  // 19
      "{\n"                                 // 20
      "\tint y = 0;\n"                      // 21
      "\tif (x > 0) {\n"                    // 22
      "\t\ty = 1;\n"                        // 23
      "\t} else {\n"                        // 24
      "\t}\n"                               // 25
      "\twhile (x--) {\n";                  // 26
  for (int k = 1; k <= 40; ++k) s += "\t\ty += " + std::to_string(k) + ";\n";  // 27 to 66
  return s + "\t}\n"  // 67
             "\treturn y;\n"  // 68
             "}\n";  // 69
}

// What the script finds on the page of that source.
const std::pair<const char*, const char*> kScreenFindings[] = {
    {"wide_index_overflow", "0"},
    {"wide_page_overflow", "0"},
    // at 1440 pixels the picture stands beside its source
    {"beside", "true"},
    // count's picture (1280 units) wider than its column: at its own size,
    // fitted by its control, and back
    {"fit", "1280,true,Actual size true"},
    // a text line of the picture marks its statement's line, brought into
    // view from the page's end, and the address names it
    {"statement_lines", "L21-L21 1"},
    {"statement_marks", "text 21-21"},
    {"statement_in_view", "true"},
    {"statement_anchor", "#L21"},
    // the if over its empty else, to that else's closing brace
    {"box_lines", "L22-L25 4"},
    {"box_in_view", "true"},
    // the else's brace marks the else block; the loop's brace the loop's body
    {"line_a", "g.nsd-block 24-25"},
    {"line_b", "g.nsd-block 26-67"},
    // a line of the other function: its header, and nothing of count
    {"other_lines", "L4-L4 1"},
    {"other_marks", "1"},
    {"range_lines", "L25-L67 43"},
    {"range_in_view", "true"},
    {"dark_ground", "rgb(22, 23, 24)"},
    // printed: every line, the define and the struct too; the first function
    // right below the page's head, the next on a page of its own
    {"print_lines", "69 of 69"},
    {"print_breaks", "auto,page"},
    // count's picture (1280 units) is wider than 900: every page is landscape,
    // A4 (11.7 by 8.27 inches: 1123 by 794 whole pixels, 842 by 595.5 points)
    {"pdf_sizes", "842x596"},
    {"phone_index_overflow", "0"},
    {"phone_page_overflow", "0"},
    {"phone_anchor_below_bar", "true"},
    {"phone_overflow_search", "0"},
    {"problems", "none"},
};

TEST(SiteInBrowser, MarksAnchorsAndEveryScreenAndPaper) {
  need_browser();
  if (IsSkipped() || HasFatalFailure()) return;
  Sandbox box;
  std::filesystem::create_directories(box.path("src/lib"));
  std::filesystem::create_directories(box.path("shots"));
  box.write("src/lib/wide.c", screens_source());
  // -G: count's picture in the text drawing's 160 columns
  ASSERT_EQ(box.run({"-s", "-osite", "-m", "-G", "src"}).exit_code, 0);
  std::map<std::string, std::string> f = run_script(
      box, "screens_check.mjs",
      shell_word(box.path("site")) + " " + shell_word(box.path("shots")) +
          " src/lib/wide.c.html 'int y = 0;' 'g.nsd-if' 25 67 other");
  ASSERT_FALSE(HasFailure());
  for (const auto& [name, value] : kScreenFindings) EXPECT_EQ(f[name], value) << name;
  // the PDF holds the head with other, then count
  EXPECT_GE(std::stoi(f["pdf_pages"]), 2);
  // the search's status has a line of its own on the phone
  std::vector<long long> status = rect_of(f["phone_status"]);
  ASSERT_EQ(status.size(), 2u);
  EXPECT_GE(status[0], 300);
  // axe-core: nothing critical or serious, on the index, the page, dark and
  // with the search open
  for (const char* where : {"axe_index", "axe_page", "axe_dark", "axe_search"})
    EXPECT_EQ(f[where], "none") << where;
}

// The names that link: from a source line and from a picture's box to the
// definition, and a name of two definitions through their list.
TEST(SiteInBrowser, LinksFromALineABoxAndTheListOfSeveral) {
  need_browser();
  if (IsSkipped() || HasFatalFailure()) return;
  Sandbox box;
  ASSERT_EQ(std::system(("mkdir -p " + shell_word(box.path("src/app")) + " " +
                         shell_word(box.path("src/lib/a")) + " " + shell_word(box.path("src/lib/b")))
                            .c_str()),
            0);
  box.write("src/app/main.c",
            "int helper(int n) { if (n) return n; return 0; }\n"
            "int run(int x)\n{\n  if (x) x = helper(x);\n  return twice(x) + dup(x);\n}\n");
  box.write("src/app/io.c", "int twice(int v) { if (v) return v + v; return 0; }\n");
  box.write("src/lib/a/dup.c", "int dup(int d) { if (d) return d; return 0; }\n");
  box.write("src/lib/b/dup.c", "int dup(int e) { while (e) e--; return e; }\n");
  ASSERT_EQ(box.run({"-s", "-osite", "-m", "-v", "src"}).exit_code, 0);
  std::map<std::string, std::string> f = run_script(
      box, "links_check.mjs",
      shell_word(box.path("site/src/app/main.c.html")) + " L5 twice 4 helper dup");
  EXPECT_EQ(f["calls"],
            "calls (0): | called from (1): run (src/app/main.c) | calls (3): dup, helper, twice | "
            "called from (0):");
  EXPECT_EQ(f["line_links"], "[\"twice\",\"dup\"]");
  EXPECT_EQ(f["from_line"], "src/app/io.c.html#twice");
  EXPECT_EQ(f["target_heading"], "H2 twice");
  EXPECT_EQ(f["box_link"], "helper");
  EXPECT_EQ(f["from_box"], "src/app/main.c.html#helper");
  // neither in the file nor in its directory: the list of both
  EXPECT_EQ(f["list"], "[\"src/lib/a/dup.c, line 1\",\"src/lib/b/dup.c, line 1\"]");
  EXPECT_EQ(f["list_focus"], "src/lib/a/dup.c, line 1");
  EXPECT_EQ(f["from_list"], "src/lib/b/dup.c.html#dup");
  EXPECT_EQ(f["problems"], "0");
}

}  // namespace
}  // namespace kelt::test

// ---- directory pages: the table of functions sorted in the browser
namespace kelt::test {
namespace {

// After a click on Decisions, the most first (pick and tick tie and keep
// their order), after a second the fewest first; by name after a click on
// Function.
const std::pair<const char*, const char*> kDirFindings[] = {
    {"_order", "pick,tick,idle,fair"},
    {"_sorted", "pick,tick,fair,idle"},
    {"_sort_state", "Decisions:descending"},
    {"_sorted_again", "idle,fair,pick,tick"},
    {"_by_name", "fair,idle,pick,tick"},
    {"_dir_overflow", "0"},
    {"_crumbs", "site>src>k>sched"},
    {"_index_overflow", "0"},
    {"_complex_overflow", "0"},
    {"_thumbs", "3"},
};

TEST(SiteInBrowser, ADirectoryTableSortsByAColumnOnEveryScreen) {
  need_browser();
  if (IsSkipped() || HasFatalFailure()) return;
  Sandbox box;
  std::filesystem::create_directories(box.path("src/k/sched"));
  std::filesystem::create_directories(box.path("shots"));
  box.write("src/k/sched/core.c",
            "int pick(int n)\n{\n  while (n > 0) {\n    if (n % 2)\n      n--;\n    else if (n % 3)\n"
            "      n++;\n  }\n  return n;\n}\n"
            "void tick(int c)\n{\n  switch (c) {\n  case 1:\n    c++;\n  case 2:\n    for (;;) c--;\n"
            "  }\n}\n"
            "int idle(void) { return 0; }\n");
  box.write("src/k/sched/fair.c", "int fair(int a) { if (a) a++; return a; }\n");
  ASSERT_EQ(box.run({"-s", "-osite", "--title=site", "src"}).exit_code, 0);
  std::map<std::string, std::string> f =
      run_script(box, "dirs_check.mjs",
                 shell_word(box.path("site")) + " " + shell_word(box.path("shots")) +
                     " src/k/sched/index.html Decisions");
  ASSERT_FALSE(HasFailure());
  for (const char* screen : {"wide", "phone"}) {
    for (const auto& [name, value] : kDirFindings)
      EXPECT_EQ(f[screen + std::string(name)], value) << screen << name;
  }
  // no critical or serious finding on the directory's page, the index and
  // the page of the most complex functions
  EXPECT_EQ(f["axe_light"], "none");
  EXPECT_EQ(f["axe_dark"], "none");
  EXPECT_EQ(f["problems"], "none");
}

}  // namespace
}  // namespace kelt::test
// ---- end of directory pages
