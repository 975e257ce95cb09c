// Whole runs from a source to its drawing, at a page width of 40 with -x:
// each row is an output line without its last three bytes (blank, CR, LF).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

const SourceDrawing kCases[] = {
    {"IfWithElse", "if (a) x; else y;\n", {
        "  +---------------------------------+",
        "  | if  (a)                         |",
        "  +-T--------------+-F--------------+",
        "  | x;             | y              |",
        "  +----------------+----------------+",
    }},
    {"SwitchWithDefaultInTheMiddle", "switch (k) { case 1: a; default: b; case 3: c; }\n", {
        "  +---------------------------------+",
        "  | switch  (k)                     |",
        "  +-1--------+-F--------+-3---------+",
        "  | 1: a;    | b;       | 3: c;     |",
        "  +----------+----------+-----------+",
    }},
    {"DoLoop", "do x++; while (a);\n", {
        "  +---------------------------------+",
        "  | do (Loop)                       |",
        "  |  +------------------------------+",
        "  |  | x++;                         |",
        "  |  +------------------------------+",
        "  | while  (a)                      |",
        "  +---------------------------------+",
    }},
    {"LoopWhoseBodyIsAnIf", "while (a) if (b) c; d;\n", {
        "  +---------------------------------+",
        "  | while  (a)                      |",
        "  |  +------------------------------+",
        "  |  | if  (b)                      |",
        "  |  +-T-----------------+-F--------+",
        "  |  | c;                |          |",
        "  +--+-------------------+----------+",
        "  | d;                              |",
        "  +---------------------------------+",
    }},
    {"ElseIfChainWithoutBraces", "if (a) x; else if (b) y; z;\n", {
        "  +---------------------------------+",
        "  | if  (a)                         |",
        "  +-T----------+-F------------------+",
        "  | x;         | if  (b)            |",
        "  |            +-T-----------+-F----+",
        "  |            | y;          |      |",
        "  +------------+-------------+------+",
        "  | z;                              |",
        "  +---------------------------------+",
    }},
    {"LoopOverAnIfEndedByTheBraceOfItsBlock", "{\nfor (;;)\nif (a)\nx;\n}\n", {
        "  +---------------------------------+",
        "  | for  (;;)                       |",
        "  |  +------------------------------+",
        "  |  | if  (a)                      |",
        "  |  +-T-----------------+-F--------+",
        "  |  | x;                |          |",
        "  +--+-------------------+----------+",
    }},
};

TEST(DrawingCases, SourceToDrawing) {
  for (const SourceDrawing& c : kCases) {
    SCOPED_TRACE(c.name);
    expect_drawing_at_40(c.source, {}, c.rows);
  }
}

// The pages of a split drawing side by side, each row's slices joined by a
// '#' where one page ends and the next begins; the line ends left out.
std::vector<std::string> pages_side_by_side(const std::string& nas) {
  std::vector<std::vector<std::string>> pages;
  for (const std::string& line : lines(nas)) {
    std::string slice = line;
    if (!slice.empty() && slice[0] == '\f') {
      slice.erase(0, 1);
      pages.emplace_back();
    }
    if (!slice.empty() && slice.back() == '\r') slice.pop_back();
    if (!pages.empty() && !slice.empty()) pages.back().push_back(slice);
  }
  std::vector<std::string> rows(pages.empty() ? 0 : pages[0].size());
  for (const auto& page : pages)
    for (size_t i = 0; i < page.size() && i < rows.size(); ++i)
      rows[i] += (rows[i].empty() ? "" : "#") + page[i];
  return rows;
}

// A wrapped line begins with a blank; where its first character is a wide
// one that the page split would cut, one more blank puts it on the next
// page, and the line keeps its blank (column 2, its text from page 2 on).
TEST(DrawingCases, WideCharacterBehindTheBlankOfAWrappedLineAtAPageBorder) {
  const std::string w = "\xEF\xBD\x8C";  // a fullwidth 'l', two columns
  auto ls = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += w;
    return s;
  };
  Sandbox box;
  box.write("prog.c", "switch (c) {\ncase 0: " + ls(12) + ";\ncase 1: " + ls(12) + ";\ncase 2: " + ls(12) + ";\n}\n");
  RunResult r = box.run({"-v", "-x", "-p12", "-b15", "prog.c"});
  EXPECT_EQ(r.out, "Structogramm output width is 5 pages\n" + kGenerated);
  EXPECT_EQ(pages_side_by_side(box.read("prog.nas")), (std::vector<std::string>{
      "  +---------#------------#------------#------------#--------+ ",
      "  | switch  #(c)         #            #            #        | ",
      "  +-1-------#--------+-2-#------------#--+-3-------#--------+ ",
      "  | 0: " + ls(2) + " #        | 1:# " + ls(5) + " #  | 2: " + ls(2) + " #        | ",
      "  |  " + ls(3) + " #        |   #" + ls(6) + "#  |  " + ls(3) + " #        | ",
      "  |  " + ls(3) + " #        |   #" + w + ";         #  |  " + ls(3) + " #        | ",
      "  |  " + ls(3) + " #        |   #            #  |  " + ls(3) + " #        | ",
      "  |  " + w + ";    #        |   #            #  |  " + w + ";    #        | ",
      "  +---------#--------+---#------------#--+---------#--------+ ",
  }));
}

}  // namespace
}  // namespace kelt::test
