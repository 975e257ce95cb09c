// The bundled examples: every checked-in drawing is what the program writes
// for its source with the options recorded for it, and the README shows
// these command lines and one of the drawings as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "e2e/examples.h"
#include "e2e/harness.h"

namespace kelt::test {
namespace {

namespace fs = std::filesystem;

// The example whose drawing the README shows, as text and as a picture.
const char kShownInReadme[] = "nested";

const fs::path kSourceDir = KELT_SOURCE_DIR;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string example_file(const Example& e, const char* extension) {
  return read_file(kSourceDir / "examples" / (std::string(e.name) + extension));
}

class Examples : public testing::TestWithParam<Example> {};

TEST_P(Examples, CheckedInDrawingIsWhatTheProgramWrites) {
  const Example& e = GetParam();
  const std::string source = std::string(e.name) + ".c";
  const std::string output = std::string(e.name) + ".nas";
  Sandbox box;
  box.write(source, example_file(e, ".c"));
  std::vector<std::string> args = e.options;
  args.push_back(source);
  RunResult r = box.run(args);
  EXPECT_EQ(r.out, std::string("Structogramm Generator Version 2.13 started\n") + e.pages_line +
                       "Structogramm file '" + output + "' generated\n" +
                       "Structogramm Generator Version 2.13 normal end\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.files(), (std::vector<std::string>{source, output}));
  EXPECT_EQ(box.read(output), example_file(e, ".nas"))
      << "after a deliberate change, redraw it with ./build/" << command(e);
}

// The examples use no line comment, no directive, no enum and no comment end
// behind a word, so -m changes nothing: the same console lines, workfile and
// drawing.
TEST_P(Examples, ModernCChangesNothingHere) {
  const Example& e = GetParam();
  const std::string source = std::string(e.name) + ".c";
  const std::string output = std::string(e.name) + ".nas";
  const std::string workfile = std::string(e.name) + ".wrk";
  RunResult runs[2];
  std::string workfiles[2];
  std::string drawings[2];
  for (int modern = 0; modern < 2; ++modern) {
    Sandbox box;
    box.write(source, example_file(e, ".c"));
    std::vector<std::string> args = e.options;
    args.push_back("-w");
    if (modern) args.push_back("-m");
    args.push_back(source);
    runs[modern] = box.run(args);
    workfiles[modern] = box.read(workfile);
    drawings[modern] = box.read(output);
  }
  EXPECT_EQ(runs[1].out, runs[0].out);
  EXPECT_EQ(runs[1].exit_code, runs[0].exit_code);
  EXPECT_FALSE(workfiles[0].empty());
  EXPECT_EQ(workfiles[1], workfiles[0]);
  EXPECT_EQ(drawings[1], example_file(e, ".nas"));
  EXPECT_EQ(drawings[0], example_file(e, ".nas"));
}

// With -g the same drawing, byte for byte, and beside it the picture as
// checked in.
TEST_P(Examples, CheckedInPictureIsWhatTheProgramWrites) {
  const Example& e = GetParam();
  const std::string source = std::string(e.name) + ".c";
  Sandbox box;
  box.write(source, example_file(e, ".c"));
  std::vector<std::string> args = e.options;
  args.push_back("-g");
  args.push_back(source);
  RunResult r = box.run(args);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read(std::string(e.name) + ".nas"), example_file(e, ".nas"));
  EXPECT_EQ(box.read(std::string(e.name) + ".svg"), example_file(e, ".svg"))
      << "after a deliberate change, redraw it with ./build/" << command(e) << " -g";
}

TEST_P(Examples, ReadmeGivesTheCommandLine) {
  const std::string quoted = std::string("`").append(command(GetParam())).append("`");
  EXPECT_NE(read_file(kSourceDir / "README.md").find(quoted), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Bundled, Examples, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& info) {
                           return std::string(info.param.name);
                         });

TEST(Examples, EverySourceHasItsDrawingAndOptions) {
  std::set<std::string> expected;
  for (const Example& e : kExamples) {
    expected.insert(std::string(e.name) + ".c");
    expected.insert(std::string(e.name) + ".nas");
    expected.insert(std::string(e.name) + ".svg");
  }
  std::set<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(kSourceDir / "examples")) {
    found.insert(entry.path().filename().string());
  }
  EXPECT_EQ(found, expected);
}

// The README shows a drawing as its rows without the blank, CR and LF that
// end every line of the file.
TEST(Examples, ReadmeShowsTheDrawingAsTheProgramWritesIt) {
  const Example* shown = nullptr;
  for (const Example& e : kExamples) {
    if (std::string(e.name) == kShownInReadme) shown = &e;
  }
  ASSERT_NE(shown, nullptr);
  std::string bytes = example_file(*shown, ".nas");
  std::string rows;
  for (size_t start = 0, end; (end = bytes.find(" \r\n", start)) != std::string::npos;
       start = end + 3) {
    rows += bytes.substr(start, end - start) + "\n";
  }
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(read_file(kSourceDir / "README.md").find("```text\n" + rows + "```\n"),
            std::string::npos)
      << "the README should show " << kShownInReadme << ".nas as\n" << rows;
}

// The README's coloured picture is the example's with the README's style
// sheet added to the picture's own.
TEST(Examples, ColouredPictureIsTheExampleWithTheReadmesStyleSheet) {
  std::string readme = read_file(kSourceDir / "README.md");
  size_t at = readme.find("```css\n");
  ASSERT_NE(at, std::string::npos) << "the README should show a style sheet";
  at += 7;
  std::string css = readme.substr(at, readme.find("```", at) - at);
  css.erase(std::remove(css.begin(), css.end(), '\n'), css.end());
  std::string picture = read_file(kSourceDir / "examples" / (std::string(kShownInReadme) + ".svg"));
  size_t style_end = picture.find("</style>");
  ASSERT_NE(style_end, std::string::npos);
  picture.insert(style_end, css);
  const std::string coloured = std::string("doc/") + kShownInReadme + "-coloured.svg";
  EXPECT_EQ(read_file(kSourceDir / coloured), picture) << "redraw " << coloured << " as the README says";
  EXPECT_NE(readme.find("](" + coloured + ")"), std::string::npos);
}

TEST(Examples, ReadmeShowsThePicture) {
  const std::string image = std::string("](examples/") + kShownInReadme + ".svg)";
  EXPECT_NE(read_file(kSourceDir / "README.md").find(image), std::string::npos)
      << "the README should show the picture " << image;
}

}  // namespace
}  // namespace kelt::test
