// The pictures in real tools: the SVG of each bundled example validates
// against the SVG 1.1 DTD (xmllint), and rendered by rsvg-convert, and one
// of them by headless Chromium, it is dark under every line of the text
// drawing of the same run, light in its empty cells, and shows ink in the
// cells of its letters and digits. Without a tool the test fails in CI
// (CI=true) and is skipped elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "corpus/invariants.h"
#include "e2e/examples.h"
#include "e2e/harness.h"
#include "e2e/picture.h"
#include "e2e/png_reader.h"

namespace kelt::test {
namespace {

namespace fs = std::filesystem;

constexpr int kDark = 128;   // a stroke's middle is darker than this
constexpr int kLight = 200;  // an empty cell's middle is lighter than this
constexpr double kNearDiagonal = 4.0;  // units: cells this close are not judged

std::string find_program(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Skips the test with a message, or fails it in CI, when the renderer is missing.
#define REQUIRE_PROGRAM(var, name)                                                      \
  const std::string var = find_program(name);                                           \
  if (var.empty()) {                                                                    \
    const char* ci = std::getenv("CI");                                                 \
    if (ci != nullptr && std::string(ci) == "true") FAIL() << name << " is not installed"; \
    GTEST_SKIP() << name << " is not installed (Debian: see .ci/run); not rendered";   \
  }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string shell_word(const std::string& s) { return "'" + s + "'"; }

// One example drawn with -g: the rows of its whole lines (a split drawing
// joined again) and its picture.
struct Drawn {
  std::vector<std::string> rows;
  Picture picture;
};

Drawn draw_example(const Sandbox& box, const Example& e) {
  const std::string source = std::string(e.name) + ".c";
  box.write(source, read_file(std::string(KELT_SOURCE_DIR) + "/examples/" + source));
  std::vector<std::string> args = e.options;
  args.push_back("-g");
  args.push_back(source);
  RunResult r = box.run(args);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  RunFacts facts;
  facts.page_width = e.page_width;
  facts.controls = e.controls;
  facts.output = box.read(std::string(e.name) + ".nas");
  std::string why;
  std::vector<std::string> lines = drawing_lines(facts, e.pages, why);
  EXPECT_EQ(why, "");
  Drawn d;
  for (const std::string& line : lines) d.rows.push_back(line.substr(0, line.size() - 3));
  long long line_len = lines.empty() ? 0 : static_cast<long long>(lines[0].size());
  d.picture = read_picture(box.read(std::string(e.name) + ".svg"), line_len);
  EXPECT_EQ(d.picture.error, "");
  return d;
}

double distance_to(const Diagonal& g, double x, double y) {
  double x1 = g.col1 * 8 + 4, y1 = g.line1 * 16 - 8, x2 = g.col2 * 8 + 4, y2 = g.line2 * 16 - 8;
  double dx = x2 - x1, dy = y2 - y1;
  double t = std::clamp(((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x1 + t * dx - x, y1 + t * dy - y);
}

// The darkest pixel among the four around the point x, y, where a stroke
// through it lies.
int darkest_around(const GreyImage& img, long long x, long long y) {
  return std::min({img.at(x - 1, y - 1), img.at(x, y - 1), img.at(x - 1, y), img.at(x, y)});
}

int darkest_in_cell(const GreyImage& img, long long col, long long line) {
  int d = 255;
  for (long long y = (line - 1) * 16; y < line * 16; ++y)
    for (long long x = col * 8; x < col * 8 + 8; ++x) d = std::min(d, img.at(x, y));
  return d;
}

// Every cell of the drawing judged in the image: rows of faults, at most a few.
std::vector<std::string> judge(const GreyImage& img, const Drawn& d) {
  std::vector<std::string> faults;
  auto fault = [&](long long col, long long line, char c, int grey) {
    if (faults.size() < 10)
      faults.push_back("cell " + std::to_string(col) + "," + std::to_string(line) + " '" +
                       std::string(1, c) + "' grey " + std::to_string(grey));
  };
  for (size_t r = 0; r < d.rows.size(); ++r) {
    long long line = static_cast<long long>(r) + 1;
    for (size_t c = 0; c < d.rows[r].size(); ++c) {
      long long col = static_cast<long long>(c);
      char ch = d.rows[r][c];
      long long x = col * 8 + 4, y = line * 16 - 8;
      if (ch == '-' || ch == '|' || ch == '+') {
        if (int g = darkest_around(img, x, y); g >= kDark) fault(col, line, ch, g);
      } else if (ch == ' ') {
        bool near = false;
        for (const Diagonal& g : d.picture.diagonals) near = near || distance_to(g, x, y) < kNearDiagonal;
        if (int g = darkest_around(img, x, y); !near && g <= kLight) fault(col, line, ch, g);
      } else if (std::isalnum(static_cast<unsigned char>(ch))) {
        if (int g = darkest_in_cell(img, col, line); g >= kDark) fault(col, line, ch, g);
      }
    }
  }
  return faults;
}

std::string faults_text(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& f : faults) text += "\n  " + f;
  return text;
}

class Rendered : public testing::TestWithParam<Example> {};

TEST_P(Rendered, RsvgConvertDrawsTheLinesOfTheDrawing) {
  REQUIRE_PROGRAM(rsvg, "rsvg-convert");
  const Example& e = GetParam();
  Sandbox box;
  Drawn d = draw_example(box, e);
  ASSERT_EQ(d.picture.error, "");
  std::string svg = box.path(std::string(e.name) + ".svg");
  std::string png = box.path("picture.png");
  ASSERT_EQ(std::system((shell_word(rsvg) + " -o " + shell_word(png) + " " + shell_word(svg)).c_str()), 0);
  GreyImage img = read_png(box.read("picture.png"));
  ASSERT_EQ(img.error, "");
  EXPECT_EQ(img.width, d.picture.width);
  EXPECT_EQ(img.height, d.picture.height);
  EXPECT_EQ(faults_text(judge(img, d)), "");
}

// Debian's w3c-sgml-lib holds the DTD.
const char kSvg11Dtd[] = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-SVG11-20110816/svg11.dtd";

TEST_P(Rendered, PictureIsValidSvg11) {
  REQUIRE_PROGRAM(xmllint, "xmllint");
  if (::access(kSvg11Dtd, R_OK) != 0) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << kSvg11Dtd << " is missing";
    GTEST_SKIP() << "no SVG 1.1 DTD at " << kSvg11Dtd << " (Debian: w3c-sgml-lib)";
  }
  const Example& e = GetParam();
  Sandbox box;
  Drawn d = draw_example(box, e);
  std::string command = shell_word(xmllint) + " --noout --nonet --dtdvalid " + shell_word(kSvg11Dtd) +
                        " " + shell_word(box.path(std::string(e.name) + ".svg")) + " 2>" +
                        shell_word(box.path("xmllint.txt"));
  EXPECT_EQ(std::system(command.c_str()), 0) << box.read("xmllint.txt");
}

INSTANTIATE_TEST_SUITE_P(Bundled, Rendered, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& info) {
                           return std::string(info.param.name);
                         });

TEST(Rendered, ChromiumShowsTheLinesOfTheDrawing) {
  REQUIRE_PROGRAM(chromium, "chromium");
  const Example& e = kExamples[3];  // nested: loop, if, switch
  Sandbox box;
  Drawn d = draw_example(box, e);
  ASSERT_EQ(d.picture.error, "");
  fs::create_directory(box.path("profile"));
  std::string command = shell_word(chromium) +
      " --headless --disable-gpu --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --user-data-dir=" + shell_word(box.path("profile")) +
      (::geteuid() == 0 ? " --no-sandbox" : "") +
      " --screenshot=" + shell_word(box.path("shot.png")) +
      " --window-size=" + std::to_string(d.picture.width) + "," + std::to_string(d.picture.height) +
      " " + shell_word("file://" + box.path(std::string(e.name) + ".svg")) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  GreyImage img = read_png(box.read("shot.png"));
  ASSERT_EQ(img.error, "");
  EXPECT_EQ(img.width, d.picture.width);
  EXPECT_EQ(img.height, d.picture.height);
  EXPECT_EQ(faults_text(judge(img, d)), "");
}

}  // namespace
}  // namespace kelt::test
