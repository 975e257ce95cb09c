// The site as a reader with a keyboard or a screen reader meets it, in the
// Debian chromium driven by tests/site/node/a11y_check.mjs: axe-core on
// every page of a table (light, dark, with the search open), one stop of
// the tab order per source block and per picture, the arrow keys and Enter
// within them, the names of the boxes, the contrast of the marks computed
// from the styles, and the picture on a phone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "e2e/harness.h"
#include "site/browser_run.h"

namespace kelt::test {
namespace {

// A statement and a condition longer than a name says whole (60 characters).
const std::string kLong = "puts(\"a long line of text that the picture draws whole, to the end\");";
const std::string kLongLoop = "while (n && n != 12345678 && n != 23456789 && n != 34567890 && n != 4)";

// Every kind of box in one function, a line before it and one after.
const std::string kKeysSource =
    "#include <stdio.h>\n"                                  // 1
    "\n"                                                    // 2
    "/* Says hello. */\n"                                   // 3
    "int greet(int n)\n"                                    // 4
    "{\n"                                                   // 5
    "  " + kLong + "\n"                                     // 6
    "  if (n > 1)\n"                                        // 7
    "    n--;\n"                                            // 8
    "  else { " + kLongLoop + " n++; }\n"                   // 9
    "  switch (n) { case 1: n = 2; break; default: ; }\n"  // 10
    "  do { n--; } while (n > 3);\n"                        // 11
    "  for (;;) break;\n"                                   // 12
    "  return n;\n"                                         // 13
    "}\n"                                                   // 14
    "\n"                                                    // 15
    "int table[3];\n";                                      // 16

// The pages axe-core reads: one more is a line more.
const char* const kPages[] = {
    "index.html",
    "src/index.html",
    "src/sub/index.html",
    "_kelt/complex.html",
    "src/greet.c.html",
    "src/sub/blank.c.html",
    "src/sub/loop.c.html",
};

// What the keyboard finds on the page of greet.c.
const std::pair<const char*, const char*> kKeyFindings[] = {
    // skip link, index, field, button; the breadcrumb (site, src, the page
    // itself); the contents (name, line); no drawing to link (the site keeps
    // none) and no fit control (the picture, as wide as its longest line,
    // fits its column); then each source block once (lines 1 to 2, greet's
    // from its comment on line 3 to 14, lines 15 to 16) and the picture once
    {"tab_through", "source=3,line-link=0,picture=1,other=9"},
    {"tab_to_source", "true"},
    {"source_first", "L3 1"},
    // five down and one up: the fifth line of the block
    {"source_current", "L7 1"},
    {"source_enter", "L7-L7 1"},
    {"source_enter_box", "text.nsd-cond"},
    {"source_anchor", "#L7"},
    {"tab_to_picture", "true"},
    {"picture_first", "int greet(int n), line 4 1"},
    {"picture_current",
     "puts(\"a long line of text that the picture draws whole, to\xe2\x80\xa6, line 6 1"},
    {"picture_enter", "L6-L6 1"},
    {"phone_picture", "1.00 true 0"},
    {"phone_zoom", "true"},
    {"problems", "none"},
};

// The names of greet's boxes and statements, in the order of the picture.
const char* const kBoxNames =
    "int greet(int n), line 4|body, lines 5 to 14|"
    "puts(\"a long line of text that the picture draws whole, to\xe2\x80\xa6, line 6|"
    "if (n > 1), lines 7 to 9|then branch of if (n > 1), lines 7 to 8|n--;, line 8|"
    "else branch of if (n > 1), line 9|"
    "while (n && n != 12345678 && n != 23456789 && n != 34567890\xe2\x80\xa6, line 9|n++, line 9|"
    "switch (n), line 10|case 1, line 10|1: n = 2; break;, line 10|"
    "default of switch (n), line 10|;, line 10|"
    "do (Loop) while (n > 3), line 11|n--;, line 11|"
    "for (;;), line 12|break, line 12|return n;, line 13";

// "name value name value ..." as a map of numbers.
std::map<std::string, double> ratios(const std::string& text) {
  std::map<std::string, double> r;
  std::istringstream in(text);
  for (std::string name, value; in >> name >> value;) r[name] = std::stod(value);
  return r;
}

TEST(SiteInBrowser, AccessibleByKeyboardAndScreenReader) {
  need_browser();
  if (IsSkipped() || HasFatalFailure()) return;
  Sandbox box;
  std::filesystem::create_directories(box.path("src/sub"));
  box.write("src/greet.c", kKeysSource);
  // a blank line's number stands alone: no text around the link
  box.write("src/sub/blank.c", "int blank(void)\n{\n\n  return 0;\n}\n");
  // a call of a function of the site: a link in a source line and in a box
  box.write("src/sub/loop.c", "void loop(int n)\n{\n  while (n)\n\n    n -= blank();\n}\n");
  ASSERT_EQ(box.run({"-s", "-osite", "-m", "src"}).exit_code, 0);
  std::string args =
      shell_word(box.path("site")) + " gre src/greet.c.html 'if (n > 1), lines 7 to 9'";
  for (const char* page : kPages) args += std::string(" ") + page;
  std::map<std::string, std::string> f = run_script(box, "a11y_check.mjs", args);
  ASSERT_FALSE(HasFailure());
  for (const char* page : kPages) {
    for (const char* where : {"axe_light:", "axe_dark:", "axe_search:"})
      EXPECT_EQ(f[where + std::string(page)], "none") << where << page;
    EXPECT_EQ(f["search_expanded:" + std::string(page)], "true") << page;
  }
  for (const auto& [name, value] : kKeyFindings) EXPECT_EQ(f[name], value) << name;
  EXPECT_EQ(f["box_names"], kBoxNames);
  EXPECT_EQ(f["box_by_name"], "nsd-if");
  // marks and the focus ring: 3:1 for marks, 4.5:1 for text
  for (const char* scheme : {"contrast_light", "contrast_dark"}) {
    std::map<std::string, double> r = ratios(f[scheme]);
    ASSERT_EQ(r.size(), 6u) << scheme << " " << f[scheme];
    EXPECT_GE(r["box"], 3.0) << scheme;
    EXPECT_GE(r["focus"], 3.0) << scheme;
    for (const char* text : {"text", "number", "line", "muted"}) EXPECT_GE(r[text], 4.5) << scheme << text;
  }
}

}  // namespace
}  // namespace kelt::test
