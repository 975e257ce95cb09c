// The SVG picture of -g, read back in the cells of the text drawing: for a
// small if/else, a switch, nested loops and a do loop, the strokes and texts
// of the picture fall on the same cells as the '-', '|', '+' and the text of
// the .nas of the same run, the headers carry their diagonals, and the
// failures of the picture leave the drawing whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/picture.h"

namespace kelt::test {
namespace {

const std::string kPictureFailed = "Structogramm picture cannot be written\n";

struct PictureCase {
  const char* name;
  std::string source;
  std::vector<std::string> rows;  // the drawing at 40 columns, and its picture
  std::vector<Diagonal> diagonals;
};

const PictureCase kCases[] = {
    {"IfWithElse", "if (a < b) x = 1; else y = 2;\n", {
        "  +---------------------------------+",
        "  | if  (a < b)                     |",
        "  +-T--------------+-F--------------+",
        "  | x = 1;         | y = 2          |",
        "  +----------------+----------------+",
     },
     // from the top corners of the if box down to the split
     {{2, 1, 19, 3}, {19, 3, 36, 1}}},
    {"SwitchWithThreeCases",
     "switch (e) {\ncase 1:\n  x = 1;\n  break;\ncase 2:\n  x = 2;\n  break;\ndefault:\n"
     "  y = 2;\n}\n", {
        "  +---------------------------------+",
        "  | switch  (e)                     |",
        "  +-1--------+-2--------+-F---------+",
        "  | 1:       | 2:       | y = 2;    |",
        "  | x = 1;   | x = 2;   |           |",
        "  | break;   | break;   |           |",
        "  +----------+----------+-----------+",
     },
     // from the top left corner down to the last case cell, and up again
     {{2, 1, 24, 3}, {24, 3, 36, 1}}},
    {"NestedLoops", "while (a) {\n  for (i = 0; i < 3; i++) {\n    x = 1;\n  }\n}\n", {
        "  +---------------------------------+",
        "  | while  (a)                      |",
        "  |  +------------------------------+",
        "  |  | for  (i = 0; i < 3; i++)     |",
        "  |  |  +---------------------------+",
        "  |  |  | x = 1;                    |",
        "  +--+--+---------------------------+",
     }, {}},
    {"DoLoop", "do {\n  x = x + 1;\n} while (x < 10 && y > 0);\n", {
        "  +---------------------------------+",
        "  | do (Loop)                       |",
        "  |  +------------------------------+",
        "  |  | x = x + 1;                   |",
        "  |  +------------------------------+",
        "  | while  (x < 10 && y > 0)        |",
        "  +---------------------------------+",
     }, {}},
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class PictureCases : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureCases, StrokesAndTextFallOnTheCellsOfTheDrawing) {
  const PictureCase& c = GetParam();
  Sandbox box;
  box.write("prog.c", c.source);
  RunResult r = box.run({"-v", "-x", "-p40", "-g", "prog.c"});
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"prog.c", "prog.nas", "prog.svg"}));
  EXPECT_EQ(box.read("prog.nas"), drawing(c.rows, false));

  std::string svg = box.read("prog.svg");
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
  Picture p = read_picture(svg, 40);
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.rows, c.rows);
  EXPECT_EQ(p.diagonals, c.diagonals);
  // 38 columns (the line without CR and LF) of 8 units, lines of 16 units
  const long long height = 16 * static_cast<long long>(c.rows.size());
  EXPECT_EQ(p.width, 304);
  EXPECT_EQ(p.height, height);
  long long vx, vy, vw, vh;
  ASSERT_EQ(std::sscanf(p.view_box.c_str(), "%lld %lld %lld %lld", &vx, &vy, &vw, &vh), 4);
  EXPECT_EQ(std::vector<long long>({vx, vy, vw, vh}), std::vector<long long>({0, 0, 304, height}));
}

INSTANTIATE_TEST_SUITE_P(Drawn, PictureCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                           return std::string(info.param.name);
                         });

const std::string kIfSource = kCases[0].source;

// The same run without -g: the drawing every failing picture must leave.
std::string drawing_without_picture() {
  Sandbox box;
  box.write("prog.c", kIfSource);
  box.run({"-x", "-p40", "prog.c"});
  return box.read("prog.nas");
}

TEST(PictureFailures, PictureThatCannotBeCreatedLeavesTheDrawing) {
  Sandbox box;
  box.write("prog.c", kIfSource);
  ASSERT_EQ(::mkdir(box.path("prog.svg").c_str(), 0700), 0);
  RunResult r = box.run({"-x", "-p40", "-g", "prog.c"});
  EXPECT_EQ(r.out, kStart + "'creat' error 21\n" + kPictureFailed + kGenerated + kNormalEnd);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read("prog.nas"), drawing_without_picture());
}

// Writes to the full device fail with ENOSPC: the half-written picture is
// removed, the drawing is complete.
TEST(PictureFailures, PictureThatCannotBeWrittenIsRemovedAndTheDrawingStays) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
  Sandbox box;
  box.write("prog.c", kIfSource);
  ASSERT_EQ(::symlink("/dev/full", box.path("prog.svg").c_str()), 0);
  RunResult r = box.run({"-x", "-p40", "-g", "prog.c"});
  EXPECT_EQ(r.out, kStart + "'write' error 28\n" + kPictureFailed + kGenerated + kNormalEnd);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"prog.c", "prog.nas"}));
  EXPECT_EQ(box.read("prog.nas"), drawing_without_picture());
}

// A source named like its picture is never overwritten.
TEST(PictureFailures, PictureNamedLikeTheSourceIsRefused) {
  Sandbox box;
  box.write("prog.svg", kIfSource);
  RunResult r = box.run({"-v", "-x", "-p40", "-g", "prog.svg"});
  EXPECT_EQ(r.out, "'creat' error 17\n" + kPictureFailed + kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read("prog.svg"), kIfSource);
  EXPECT_EQ(box.read("prog.nas"), drawing_without_picture());
}

// Without a drawing there is no picture either; the exit code is that of
// the run without -g.
TEST(PictureFailures, NoStructureGivesNoPicture) {
  Sandbox box;
  box.write("prog.c", "x = 1;\n");
  RunResult r = box.run({"-v", "-g", "prog.c"});
  EXPECT_EQ(r.out, "No structure statement encountered\n");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"prog.c", "prog.nas"}));
}

// Markup characters, UTF-8 and Latin-1 bytes and control bytes of the
// source all give well-formed text; each keeps its own cell.
TEST(PictureText, EveryByteGivesWellFormedText) {
  Sandbox box;
  box.write("prog.c", "if (a) s = \"<&>\\\"\"; else t = \"\xC3\xA9\xE9\x01\";\n");
  RunResult r = box.run({"-v", "-x", "-p40", "-g", "prog.c"});
  EXPECT_EQ(r.exit_code, 0);
  XmlDocument doc = read_xml(box.read("prog.svg"));
  ASSERT_EQ(picture_fault(doc), "");
  std::vector<std::string> texts;
  for (const XmlElement& e : doc.elements)
    if (e.name == "text") texts.push_back(e.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "s = \"<&>\\\"\";"), texts.end());
  // the UTF-8 e acute stays, the Latin-1 one becomes UTF-8, the control
  // byte a blank, as in the drawing
  EXPECT_NE(std::find(texts.begin(), texts.end(), "t = \"\xC3\xA9\xC3\xA9 \""),
            texts.end());
}

}  // namespace
}  // namespace kelt::test
