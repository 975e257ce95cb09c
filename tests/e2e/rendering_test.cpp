// The pictures in real tools: the SVG of each bundled example validates
// against the SVG 1.1 DTD (xmllint), and rendered by rsvg-convert, and one
// of them by headless Chromium, it is dark along every line of the picture
// (the headers' diagonals too), light where nothing is drawn, and shows ink
// in the box of every text with letters or digits: the conditions in their
// triangles, T and F in theirs. Without a tool the test fails in CI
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

#include "e2e/examples.h"
#include "e2e/harness.h"
#include "e2e/picture.h"
#include "e2e/png_reader.h"

namespace kelt::test {
namespace {

namespace fs = std::filesystem;

constexpr int kDark = 128;   // a stroke's middle is darker than this
constexpr int kLight = 200;  // an empty cell's middle is lighter than this
constexpr double kNearLine = 4.0;  // units: points this close to a line are not judged empty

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

// One example drawn with -g, and its picture read back.
Picture draw_example(const Sandbox& box, const Example& e) {
  const std::string source = std::string(e.name) + ".c";
  box.write(source, read_file(std::string(KELT_SOURCE_DIR) + "/examples/" + source));
  std::vector<std::string> args = e.options;
  args.push_back("-g");
  args.push_back(source);
  RunResult r = box.run(args);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  Picture p = read_picture(box.read(std::string(e.name) + ".svg"));
  EXPECT_EQ(p.error, "");
  return p;
}

double distance_to(const Segment& g, double x, double y) {
  double dx = g.b.x - g.a.x, dy = g.b.y - g.a.y;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? std::clamp(((x - g.a.x) * dx + (y - g.a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(g.a.x + t * dx - x, g.a.y + t * dy - y);
}

// The darkest pixel among the four around the point x, y, where a stroke
// through it lies.
int darkest_around(const GreyImage& img, double x, double y) {
  long long px = std::llround(x), py = std::llround(y);
  return std::min({img.at(px - 1, py - 1), img.at(px, py - 1), img.at(px - 1, py), img.at(px, py)});
}

int darkest_in(const GreyImage& img, const Box& b) {
  int d = 255;
  for (long long y = std::llround(b.top); y < std::llround(b.bottom); ++y)
    for (long long x = std::llround(b.left); x < std::llround(b.right); ++x) d = std::min(d, img.at(x, y));
  return d;
}

bool has_ink(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// The image judged by the picture's geometry: dark all along every line
// (the diagonals of the headers too, uncut by any ground), ink in the box
// of every text with letters or digits (the conditions in their triangles,
// T, F and the case labels in theirs), light wherever nothing is drawn.
std::vector<std::string> judge(const GreyImage& img, const Picture& p) {
  std::vector<std::string> faults;
  auto fault = [&](const std::string& what, double x, double y, int grey) {
    if (faults.size() < 10)
      faults.push_back(what + " at " + std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y)) +
                       " grey " + std::to_string(grey));
  };
  for (const Segment& s : p.lines) {
    double len = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
    for (double d = 0; d <= len; d += 3) {
      double x = s.a.x + (s.b.x - s.a.x) * d / len, y = s.a.y + (s.b.y - s.a.y) * d / len;
      if (int g = darkest_around(img, x, y); g >= kDark) fault("line", x, y, g);
    }
  }
  for (const PictureText& t : p.texts)
    if (int g = darkest_in(img, t.box); has_ink(t.text) && g >= kDark) fault("text '" + t.text + "'", t.x, t.y, g);
  for (double y = 2; y < double(p.height) - 2; y += 4) {
    for (double x = 2; x < double(p.width) - 2; x += 4) {
      bool near = false;
      for (const Segment& s : p.lines) near = near || distance_to(s, x, y) < kNearLine;
      for (const PictureText& t : p.texts)
        near = near || (x > t.box.left - 2 && x < t.box.right + 2 && y > t.box.top - 2 && y < t.box.bottom + 2);
      if (int g = darkest_around(img, x, y); !near && g <= kLight) fault("empty", x, y, g);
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
  Picture d = draw_example(box, e);
  ASSERT_EQ(d.error, "");
  std::string svg = box.path(std::string(e.name) + ".svg");
  std::string png = box.path("picture.png");
  ASSERT_EQ(std::system((shell_word(rsvg) + " -o " + shell_word(png) + " " + shell_word(svg)).c_str()), 0);
  GreyImage img = read_png(box.read("picture.png"));
  ASSERT_EQ(img.error, "");
  EXPECT_EQ(img.width, d.width);
  EXPECT_EQ(img.height, d.height);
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
  draw_example(box, e);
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
  Picture d = draw_example(box, e);
  ASSERT_EQ(d.error, "");
  fs::create_directory(box.path("profile"));
  std::string command = shell_word(chromium) +
      " --headless --disable-gpu --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --user-data-dir=" + shell_word(box.path("profile")) +
      (::geteuid() == 0 ? " --no-sandbox" : "") +
      " --screenshot=" + shell_word(box.path("shot.png")) +
      " --window-size=" + std::to_string(d.width) + "," + std::to_string(d.height) +
      " " + shell_word("file://" + box.path(std::string(e.name) + ".svg")) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // the if header whose condition, diagonals, T and F are judged
  std::vector<std::string> if_texts;
  for (const Header& h : d.headers)
    if (h.box == "nsd-if")
      for (const PictureText& t : h.texts) if_texts.push_back(t.cls + " " + t.text);
  EXPECT_EQ(if_texts, (std::vector<std::string>{"nsd-label if", "nsd-cond (*s >= '0' && *s <= '9')",
                                                "nsd-case T", "nsd-case F"}));
  GreyImage img = read_png(box.read("shot.png"));
  ASSERT_EQ(img.error, "");
  EXPECT_EQ(img.width, d.width);
  EXPECT_EQ(img.height, d.height);
  EXPECT_EQ(faults_text(judge(img, d)), "");
}

}  // namespace
}  // namespace kelt::test
