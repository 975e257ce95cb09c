// The site in a real browser: the Debian chromium, driven through
// puppeteer-core by tests/site/node/browser_check.mjs, over a site built
// from the disk, read through file://: the search, the way to a function,
// the marks by mouse and by keyboard, the dark scheme and the print style.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/png_reader.h"
#include "site/site_check.h"

namespace kelt::test {
namespace {

// The findings of the script, one "name value" line each.
std::map<std::string, std::string> findings(const std::string& out) {
  std::map<std::string, std::string> f;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    size_t blank = line.find(' ');
    if (blank != std::string::npos) f[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return f;
}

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

std::string shell_word(const std::string& s) {
  std::string w = "'";
  for (char c : s) w += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return w + "'";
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
    // the if and the lines it stands for; a click on its first line marks it again
    {"box_lines", "[5,6]"},
    {"marked_lines", "L5,L6"},
    {"line_marks_box", "1"},
    // Enter on the first box, the body from its brace to its last line
    {"enter_marks", "5"},
    // the dark scheme's ground; printed, a function begins a page, its
    // picture as wide as the page, without the bar
    {"dark_ground", "rgb(22, 23, 24)"},
    {"print", "page,none,true"},
    {"problems", "none"},
};

TEST(SiteInBrowser, SearchFollowTheResultAndMarkABoxAndItsLines) {
  std::string tools = node_tools();
  const char* chromium = "/usr/bin/chromium";
  if (tools.empty() ||
      std::system("command -v node >/dev/null && test -x /usr/bin/chromium") != 0) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true")
      FAIL() << "node, chromium or the npm tools are missing";
    GTEST_SKIP() << "node, chromium or puppeteer-core is not installed (see .ci/run)";
  }
  Sandbox box;
  ASSERT_EQ(std::system(("mkdir -p " + shell_word(box.path("src/sub")) + " " +
                         shell_word(box.path("shots")))
                            .c_str()),
            0);
  box.write("src/sub/greet.c",
            "/* Says hello. */\nint greet(int n)\n{\n  puts(\"hi\");\n  if (n > 1)\n    n--;\n  "
            "return n;\n}\n");
  box.write("src/other.c", "int other(void) { while (1) ; }\n");
  // pictures wider than the window (-p240: 1904 units)
  ASSERT_EQ(box.run({"-s", "-osite", "-m", "-v", "-p240", "src"}).exit_code, 0);

  // "ree" is inside the name, not its start: the search finds substrings too
  std::string command = "cd " + shell_word(std::string(KELT_SOURCE_DIR) + "/tests/site/node") +
                        " && node browser_check.mjs " + shell_word(chromium) + " " +
                        shell_word(box.path("site")) + " " + shell_word(box.path("shots")) +
                        " ree greet 'g.nsd-if' > " + shell_word(box.path("found.txt")) + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << box.read("found.txt");
  std::map<std::string, std::string> f = findings(box.read("found.txt"));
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
