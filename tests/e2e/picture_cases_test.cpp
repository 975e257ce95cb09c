// The SVG picture read back: for a small if/else, a switch, nested loops
// and a do loop, every box is a group of its kind, the headers stand where
// the layout puts the boxes (the text drawing's columns with -G, the widths
// the contents need with -g), their texts in their triangles and clear of
// every line, every text of the .nas (with -G) or every token whole (with
// -g) is in the picture, and the failures of the picture leave the drawing
// whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/picture.h"

namespace kelt::test {
namespace {

const std::string kPictureFailed = "Structogramm picture cannot be written\n";

// The corners of an if's or switch's header in the picture: the top edge
// from left to right at top, the point where its slanted lines meet.
struct HeaderFacts {
  const char* box;
  double left, right, top, apex_x;
  std::vector<std::string> labels;  // the branch or case labels, left to right
  long long line = 3;  // of the header's rule in the text drawing
};

struct PictureCase {
  const char* name;
  std::string source;
  std::vector<std::string> rows;  // the drawing at 40 columns
  std::vector<std::string> groups;  // the classes of the picture's groups, in order
  std::vector<HeaderFacts> headers;
};

// Columns are 8 units wide with their lines through the middle (column c
// at 8c + 4), lines 16 units high with the rules through the middle.
const PictureCase kCases[] = {
    {"IfWithElse", "if (a < b) x = 1; else y = 2;\n", {
        "  +---------------------------------+",
        "  | if  (a < b)                     |",
        "  +-T--------------+-F--------------+",
        "  | x = 1;         | y = 2          |",
        "  +----------------+----------------+",
     },
     {"nsd-if", "nsd-header", "nsd-block", "nsd-text", "nsd-block", "nsd-text"},
     // from the top corners of the if box (columns 2 and 36, the rule of
     // line 1) down to the split in column 19
     {{"nsd-if", 20, 292, 8, 156, {"T", "F"}}}},
    {"SwitchWithThreeCases",
     "switch (e) {\ncase 4:\n  x = 1;\n  break;\ncase 7:\n  x = 2;\n  break;\ndefault:\n"
     "  y = 2;\n}\n", {
        "  +---------------------------------+",
        "  | switch  (e)                     |",
        "  +-1--------+-2--------+-F---------+",
        "  | 4:       | 7:       | y = 2;    |",
        "  | x = 1;   | x = 2;   |           |",
        "  | break;   | break;   |           |",
        "  +----------+----------+-----------+",
     },
     {"nsd-switch", "nsd-header", "nsd-block", "nsd-text", "nsd-block", "nsd-text", "nsd-block", "nsd-text"},
     // from the top left corner down to above the last column's left edge
     // (column 24), and up to the top right corner; the cases headed by
     // their values
     {{"nsd-switch", 20, 292, 8, 196, {"4", "7", "F"}}}},
    {"NestedLoops", "while (a) {\n  for (i = 0; i < 3; i++) {\n    x = 1;\n  }\n}\n", {
        "  +---------------------------------+",
        "  | while  (a)                      |",
        "  |  +------------------------------+",
        "  |  | for  (i = 0; i < 3; i++)     |",
        "  |  |  +---------------------------+",
        "  |  |  | x = 1;                    |",
        "  +--+--+---------------------------+",
     },
     {"nsd-loop", "nsd-header", "nsd-block", "nsd-loop", "nsd-header", "nsd-block", "nsd-text"}, {}},
    {"DoLoop", "do {\n  x = x + 1;\n} while (x < 10 && y > 0);\n", {
        "  +---------------------------------+",
        "  | do (Loop)                       |",
        "  |  +------------------------------+",
        "  |  | x = x + 1;                   |",
        "  |  +------------------------------+",
        "  | while  (x < 10 && y > 0)        |",
        "  +---------------------------------+",
     },
     {"nsd-do", "nsd-header", "nsd-block", "nsd-text", "nsd-header"}, {}},
    // a condition as wide as the box: the diagonals must run steep past it
    {"LongConditionInATallHeader",
     "if (alpha_beta_gamma && delta_epsilon_zeta || eta_theta_iota) x = 1;\nz = 3;\n", {
        "  +---------------------------------+",
        "  | if  (alpha_beta_gamma && delta_ |",
        "  |     epsilon_zeta || eta_theta_i |",
        "  |      ota)                       |",
        "  +-T-------------------+-F---------+",
        "  | x = 1;              |           |",
        "  +---------------------+-----------+",
        "  | z = 3;                          |",
        "  +---------------------------------+",
     },
     {"nsd-if", "nsd-header", "nsd-block", "nsd-text", "nsd-text"},
     // the empty else column has its F too
     {{"nsd-if", 20, 292, 8, 196, {"T", "F"}, 5}}},
    // a value wider than its column: the column is headed by its number
    {"CaseValueTooWideIsNumbered", "switch (e) {\ncase LONG_NAME_OF_A_CASE:\n  x = 1;\ncase 2:\n  y = 2;\n}\n", {
        "  +---------------------------------+",
        "  | switch  (e)                     |",
        "  +-1--------------+-2--------------+",
        "  | LONG_NAME_OF_A | 2:             |",
        "  |  _CASE:        | y = 2;         |",
        "  | x = 1;         |                |",
        "  +----------------+----------------+",
     },
     {"nsd-switch", "nsd-header", "nsd-block", "nsd-text", "nsd-block", "nsd-text"},
     {{"nsd-switch", 20, 292, 8, 156, {"1", "2"}}}},
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

std::string lines_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += "\n  " + l;
  return text;
}

// The header's corners as its lines give them: the ends of its slanted
// lines, the lowest of them where they meet.
HeaderFacts facts_of(const Header& h) {
  HeaderFacts f{"", 1e9, -1e9, 1e9, 0, {}};
  double apex_y = -1e9;
  for (const Segment& s : h.lines) {
    if (s.a.x == s.b.x || s.a.y == s.b.y) continue;
    for (const Point& e : {s.a, s.b}) {
      f.left = std::min(f.left, e.x);
      f.right = std::max(f.right, e.x);
      f.top = std::min(f.top, e.y);
      if (e.y > apex_y) apex_y = e.y, f.apex_x = e.x;
    }
  }
  std::vector<const PictureText*> labels;
  for (const PictureText& t : h.texts)
    if (t.cls == "nsd-case") labels.push_back(&t);
  std::sort(labels.begin(), labels.end(), [](auto a, auto b) { return a->x < b->x; });
  for (const PictureText* t : labels) f.labels.push_back(t->text);
  return f;
}

// The lowest point of a header: the bottom edge the columns below begin at.
double header_bottom(const Header& h) {
  double bottom = 0;
  for (const Segment& s : h.lines) bottom = std::max({bottom, s.a.y, s.b.y});
  return bottom;
}

class PictureCases : public testing::TestWithParam<PictureCase> {};

// -G: the picture follows the text drawing column for column.
TEST_P(PictureCases, BoxesAreDrawnInTheirStandardForm) {
  const PictureCase& c = GetParam();
  Sandbox box;
  box.write("prog.c", c.source);
  RunResult r = box.run({"-v", "-x", "-p40", "-G", "prog.c"});
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"prog.c", "prog.nas", "prog.svg"}));
  EXPECT_EQ(box.read("prog.nas"), drawing(c.rows, false));

  std::string svg = box.read("prog.svg");
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
  Picture p = read_picture(svg);
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(lines_text(geometry_faults(p)), "");
  EXPECT_EQ(lines_text(text_faults(p, c.rows)), "");
  EXPECT_EQ(p.title, "prog.c");
  EXPECT_EQ(p.group_classes, c.groups);
  ASSERT_EQ(p.headers.size(), c.headers.size());
  // a header as tall as its texts need moves the lines below it down
  double growth = 0;
  for (size_t i = 0; i < c.headers.size(); ++i) {
    HeaderFacts want = c.headers[i], got = facts_of(p.headers[i]);
    EXPECT_EQ(p.headers[i].box, want.box);
    EXPECT_EQ(std::vector<double>({got.left, got.right, got.top, got.apex_x}),
              std::vector<double>({want.left, want.right, want.top, want.apex_x}));
    EXPECT_EQ(got.labels, want.labels);
    // the text drawing's header ends on the rule through its line
    growth = header_bottom(p.headers[i]) - static_cast<double>(want.line * 16 - 8);
    EXPECT_GE(growth, 0);
  }
  // 38 columns (the line without CR and LF) of 8 units, lines of 16 units
  const long long height = 16 * static_cast<long long>(c.rows.size()) + static_cast<long long>(growth);
  EXPECT_EQ(p.width, 304);
  EXPECT_EQ(p.height, height);
  EXPECT_EQ(p.height_attr, std::to_string(height));
  EXPECT_EQ(p.view_box, "0 0 304 " + std::to_string(height));
}

INSTANTIATE_TEST_SUITE_P(Drawn, PictureCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                           return std::string(info.param.name);
                         });

// The same sources in the reading layout of -g: the picture's width in
// units and its headers. A box needs 2 columns before its text and 1
// behind it, a condition half as much again as its line, an if without
// else 6 columns for its empty one; the columns share their if's or
// switch's width by what they need; the page's 2 columns of margin on the
// left and 4 on the right stand around the root, 1 column of each is
// outside the picture.
struct ReadingCase {
  const char* name;  // of the case in kCases
  long long width;
  std::vector<HeaderFacts> headers;
};

const ReadingCase kReadingCases[] = {
    // "x = 1;" needs 9 columns, "y = 2" 8; the label line 2 + "if" + 2 +
    // "(a < b)" 13, as a condition 19, with the blank 20: the then column
    // takes 20 * 9 / 17 = 10
    {"IfWithElse", (20 + 4) * 8, {{"nsd-if", 20, 180, 8, 100, {"T", "F"}}}},
    // three columns of 9 (the selector's line needs 20 only)
    {"SwitchWithThreeCases", (27 + 4) * 8, {{"nsd-switch", 20, 236, 8, 164, {"4", "7", "F"}}}},
    // the for's label 2 + 3 + 2 + 19 + 1 = 27, 3 columns in
    {"NestedLoops", (30 + 4) * 8, {}},
    // the while's line 2 + 5 + 2 + 17 + 1
    {"DoLoop", (27 + 4) * 8, {}},
    // the condition wraps at 60 columns: its line counts 2 + 60 of them,
    // as a condition 93, with the blank 94; the then column (9) and the
    // empty else (6) share them: 94 * 9 / 15 = 56
    {"LongConditionInATallHeader", (94 + 4) * 8, {{"nsd-if", 20, 772, 8, 468, {"T", "F"}}}},
    // "LONG_NAME_OF_A_CASE:" needs 23 columns, "y = 2;" 9: the value heads
    // its column whole
    {"CaseValueTooWideIsNumbered", (32 + 4) * 8,
     {{"nsd-switch", 20, 276, 8, 204, {"LONG_NAME_OF_A_CASE", "2"}}}},
};

void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

const PictureCase& case_named(const char* name) {
  for (const PictureCase& c : kCases)
    if (std::string(c.name) == name) return c;
  throw std::invalid_argument(name);
}

class ReadingCases : public testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingCases, BoxesAreAsWideAsTheirContentsNeed) {
  const ReadingCase& want = GetParam();
  const PictureCase& c = case_named(want.name);
  Sandbox box;
  box.write("prog.c", c.source);
  RunResult r = box.run({"-v", "-x", "-p40", "-g", "prog.c"});
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  // the text drawing is the page's whatever the picture
  EXPECT_EQ(box.read("prog.nas"), drawing(c.rows, false));
  Picture p = read_picture(box.read("prog.svg"));
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(lines_text(geometry_faults(p)), "");
  EXPECT_EQ(lines_text(token_faults(p, c.source)), "");
  EXPECT_EQ(p.group_classes, c.groups);
  EXPECT_EQ(p.width, want.width);
  EXPECT_EQ(p.view_box.rfind("0 0 " + std::to_string(want.width) + " ", 0), 0u) << p.view_box;
  ASSERT_EQ(p.headers.size(), want.headers.size());
  for (size_t i = 0; i < want.headers.size(); ++i) {
    HeaderFacts w = want.headers[i], got = facts_of(p.headers[i]);
    EXPECT_EQ(std::vector<double>({got.left, got.right, got.top, got.apex_x}),
              std::vector<double>({w.left, w.right, w.top, w.apex_x}));
    EXPECT_EQ(got.labels, w.labels);
  }
}

INSTANTIATE_TEST_SUITE_P(Read, ReadingCases, testing::ValuesIn(kReadingCases),
                         [](const testing::TestParamInfo<ReadingCase>& info) {
                           return std::string(info.param.name);
                         });

// The picture of -g -x of source, checked for its geometry and for words
// kept whole.
Picture reading_picture_of(const std::string& source) {
  Sandbox box;
  box.write("prog.c", source);
  EXPECT_EQ(box.run({"-v", "-x", "-g", "prog.c"}).out, kGenerated);
  Picture p = read_picture(box.read("prog.svg"));
  EXPECT_EQ(lines_text(geometry_faults(p)), "");
  EXPECT_EQ(lines_text(token_faults(p, source)), "");
  return p;
}

// A line wider than the reading limit of 100 columns breaks between tokens
// (before a blank, behind a comma or an operator), never in a literal, and
// goes on one column in; the condition of an if wraps at 60 columns inside
// its triangle.
TEST(ReadingLayout, LongLinesBreakBetweenTokens) {
  const std::string call =
      "ret = call_something(dev, flags, \"text with, commas and blanks that goes on for quite a while\", "
      "other_value + 12345, yet_another_argument_name);";
  const std::string cond =
      "(dev->ops->prepare_for_something_really_long(dev, flags | SOME_FLAG_WITH_LONG_NAME) && "
      "another_condition_here(dev->state, flags) >= 0)";
  const std::string source = "void f(void)\n{\nif " + cond + " {\n" + call + "\n}\n}\n";
  Picture p = reading_picture_of(source);
  ASSERT_EQ(p.error, "");
  std::vector<std::string> texts;
  std::vector<double> xs;
  for (const PictureText& t : p.texts) texts.push_back(t.text), xs.push_back(t.x);
  // the statement: 95 columns up to the blank behind the literal's comma,
  // then the rest one column further in; the condition: "if" and its lines
  // of at most 60 columns, broken before a blank (never in "->")
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "void f(void)",
                       "if",
                       "(dev->ops->prepare_for_something_really_long(dev, flags |",
                       "SOME_FLAG_WITH_LONG_NAME) &&",
                       "another_condition_here(dev->state, flags) >= 0)",
                       "T",
                       "F",
                       "ret = call_something(dev, flags, \"text with, commas and blanks that goes on for quite a while\",",
                       "other_value + 12345, yet_another_argument_name);",
                   }));
  ASSERT_EQ(xs.size(), 9u);
  EXPECT_EQ(xs[8] - xs[7], 8);
}

// A word wider than the limit of its line is not cut: its line is as wide as
// it is, and its box too. The condition's 101-column name stands on its own
// first line behind "(", the rest on the next; the statement's 121-column
// name goes whole behind "a =".
TEST(ReadingLayout, AWordWiderThanTheLimitStaysWhole) {
  const std::string x(100, 'x'), y(120, 'y');
  const std::string source = "int f(int a)\n{\n  if (" + x + "1 > 2)\n    a = " + y +
                             "2;\n  return a;\n}\n";
  Picture p = reading_picture_of(source);
  ASSERT_EQ(p.error, "");
  std::vector<std::string> texts;
  for (const PictureText& t : p.texts) texts.push_back(t.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"int f(int a)", "if", "(" + x + "1", "> 2)", "T", "F",
                                             "a = " + y + "2;", "return a;"}));
}

// A word longer than a workfile record (1,200 characters of three bytes)
// comes in pieces of records: each piece stands on a line of its own, the
// box as wide as the widest, and the line after one has no room left
// rather than less than none.
TEST(ReadingLayout, AWordLongerThanARecordStaysInsideItsBox) {
  std::string word;
  for (int i = 0; i < 1200; ++i) word += "\xe6\xbc\xa2";
  const std::string source = "int f(int a)\n{\n  if (a < " + word + ")\n    a = 1;\n  return a;\n}\n";
  Sandbox box;
  box.write("prog.c", source);
  EXPECT_EQ(box.run({"-v", "-x", "-g", "prog.c"}).out, kGenerated);
  Picture p = read_picture(box.read("prog.svg"));
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(lines_text(geometry_faults(p)), "");
}

// A label wider than the limit (a control macro of -m named with 129
// letters) leaves no room beside it: its condition goes whole onto the line
// below, where the box has room for it, and nothing of it is lost.
TEST(ReadingLayout, AConditionBesideALongLabelGoesBelowIt) {
  const std::string name = "whi" + std::string(126, 'I');
  const std::string source = "{\n" + name + " (ela) {\nx;\n}\n}\n";
  Sandbox box;
  box.write("prog.c", source);
  EXPECT_EQ(box.run({"-v", "-m", "-x", "-g", "prog.c"}).out, kGenerated);
  Picture p = read_picture(box.read("prog.svg"));
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(lines_text(geometry_faults(p)), "");
  EXPECT_EQ(lines_text(token_faults(p, source)), "");
  std::vector<std::string> texts;
  for (const PictureText& t : p.texts) texts.push_back(t.text);
  EXPECT_EQ(texts, (std::vector<std::string>{name, "(ela)", "x;"}));
}

// With -f the picture is as wide as the chosen function needs, and so is
// each function's picture on the site: f's widest lines are its header
// (2 + 12 + 1 columns) and its then column with the empty else (9 + 6),
// g's its statement of 64 columns (2 + 64 + 1).
TEST(ReadingLayout, FunctionsTakeTheWidthsTheyNeed) {
  const std::string source =
      "int f(int a)\n{\n  if (a) a = 2;\n  return a;\n}\n"
      "int g(void)\n{\n  return some_much_longer_function_name_here(1, 2, 3, 4, 5, 6, 7);\n}\n";
  Sandbox box;
  box.write("p.c", source);
  ASSERT_EQ(box.run({"-v", "-g", "-ff", "p.c"}).exit_code, 0);
  Picture f = read_picture(box.read("p.svg"));
  EXPECT_EQ(f.width, (15 + 4) * 8);
  EXPECT_EQ(lines_text(token_faults(f, source)), "");
  ASSERT_EQ(box.run({"-v", "-g", "-fg", "p.c"}).exit_code, 0);
  EXPECT_EQ(read_picture(box.read("p.svg")).width, (67 + 4) * 8);
  ASSERT_EQ(box.run({"-v", "-s", "-osite", "p.c"}).exit_code, 0);
  std::string page = box.read("site/p.c.html");
  EXPECT_NE(page.find("width=\"152\" height="), std::string::npos);
  EXPECT_NE(page.find("width=\"568\" height="), std::string::npos);
}

// The picture's own passes leave the text drawing as it is: a drawing of
// several pages written page by page, with a character of two bytes that
// its page split puts back, is the same with -g and without.
TEST(ReadingLayout, TheTextDrawingIsTheSameWithThePicture) {
  const std::string source =
      "void f(int a)\n{\n/* Copyright \xC2\xA9 2017-2019 and some more words */\n"
      "if (a) x = 1; else y = 2;\n}\n";
  Sandbox plain, pictured;
  plain.write("w.c", source);
  pictured.write("w.c", source);
  const std::string pages = "Structogramm output width is 6 pages\n";
  EXPECT_EQ(plain.run({"-v", "-b99", "-e2", "-p40", "w.c"}).out, pages + "Structogramm file 'w.nas' generated\n");
  EXPECT_EQ(pictured.run({"-v", "-b99", "-e2", "-p40", "-g", "w.c"}).out,
            pages + "Structogramm file 'w.nas' generated\n");
  EXPECT_NE(plain.read("w.nas").find("\xC2\xA9"), std::string::npos);
  EXPECT_EQ(pictured.read("w.nas"), plain.read("w.nas"));
}

// The token check finds the words that the text drawing's columns cut: in
// the picture of -G they are cut as in the .nas, in that of -g whole.
TEST(ReadingLayout, TheTokenCheckFindsCutWords) {
  const PictureCase& c = case_named("LongConditionInATallHeader");
  Sandbox box;
  box.write("prog.c", c.source);
  ASSERT_EQ(box.run({"-v", "-x", "-p40", "-G", "prog.c"}).exit_code, 0);
  Picture p = read_picture(box.read("prog.svg"));
  ASSERT_EQ(p.error, "");
  std::vector<std::string> faults = token_faults(p, c.source);
  ASSERT_EQ(faults.size(), 4u) << lines_text(faults);
  EXPECT_EQ(faults[0].rfind("not a token of the source: delta_ in ", 0), 0u) << faults[0];
  EXPECT_EQ(faults[1].rfind("not a token of the source: epsilon_zeta in ", 0), 0u) << faults[1];
  EXPECT_EQ(faults[2].rfind("not a token of the source: eta_theta_i in ", 0), 0u) << faults[2];
  EXPECT_EQ(faults[3].rfind("not a token of the source: ota in ", 0), 0u) << faults[3];
}

// -G draws the picture that follows the text drawing, which -g drew before
// the reading layout: the same bytes as the text drawing's columns give.
TEST(ReadingLayout, PagePictureKeepsTheTextDrawingsColumns) {
  Sandbox box;
  box.write("prog.c", kCases[0].source);
  ASSERT_EQ(box.run({"-v", "-x", "-p40", "-G", "prog.c"}).exit_code, 0);
  Picture p = read_picture(box.read("prog.svg"));
  EXPECT_EQ(p.width, 304);
  EXPECT_EQ(box.read("prog.nas"), drawing(kCases[0].rows, false));
}

// With -f the title names the function beside the file.
TEST(PictureText, TitleNamesTheSourceAndTheFunctions) {
  Sandbox box;
  box.write("prog.c", "int f(int a)\n{\n  if (a) a = 2;\n  return a;\n}\n");
  RunResult r = box.run({"-v", "-x", "-p40", "-g", "-ff", "prog.c"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  Picture p = read_picture(box.read("prog.svg"));
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.title, "prog.c: f");
  EXPECT_EQ(lines_text(geometry_faults(p)), "");
}

// A text longer than a workfile record goes on in the next record, which
// may begin inside a line: each line is one text element all the same.
TEST(PictureText, EachLineIsOneTextWhateverRecordsItCameIn) {
  std::string source = "{\n", want;
  for (int i = 0; i < 300; ++i) source += "value_" + std::to_string(i) + " = " + std::to_string(i * 7) + ";\n";
  Sandbox box;
  box.write("prog.c", source + "}\n");
  RunResult r = box.run({"-v", "-x", "-p60", "-g", "prog.c"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  Picture p = read_picture(box.read("prog.svg"));
  ASSERT_EQ(p.error, "");
  std::vector<std::string> texts, statements;
  for (const PictureText& t : p.texts) texts.push_back(t.text);
  for (int i = 0; i < 300; ++i) statements.push_back("value_" + std::to_string(i) + " = " + std::to_string(i * 7) + ";");
  EXPECT_EQ(texts, statements);
  EXPECT_EQ(lines_text(text_faults(p, drawing_rows(box.read("prog.nas")))), "");
}

// A comment is a span of class nsd-comment, without the comment mark that
// stands for its opening characters in the text drawing and the blank
// behind it, or with a blank in its place right behind code; a '*' of the
// code stays.
TEST(PictureText, CommentsAreSpansOfTheirOwnWithoutTheirMark) {
  Sandbox box;
  box.write("prog.c", "{\n/* first */\nx = 1; /* after */\n/* a\n   b */ y = a * b;\n*p = 2;/*c */\n}\n");
  RunResult r = box.run({"-v", "-x", "-p40", "-g", "prog.c"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> rows = {
      "  +---------------------------------+",
      "  | * first                         |",
      "  | x = 1; * after                  |",
      "  | * a                             |",
      "  | b  y = a * b;                   |",
      "  | *p = 2;*c                       |",
      "  +---------------------------------+",
  };
  EXPECT_EQ(box.read("prog.nas"), drawing(rows, false));
  std::string svg = box.read("prog.svg");
  EXPECT_NE(svg.find(".nsd-comment{font-style:italic;"), std::string::npos);
  Picture p = read_picture(svg);
  ASSERT_EQ(p.error, "");
  std::vector<std::pair<std::string, std::string>> texts;
  for (const PictureText& t : p.texts) texts.emplace_back(t.text, t.comment);
  EXPECT_EQ(texts, (std::vector<std::pair<std::string, std::string>>{
                       {"first", "first"},
                       {"x = 1; after", "after"},
                       {"a", "a"},
                       {"b  y = a * b;", "b "},
                       {"*p = 2; c", "c"},
                   }));
  EXPECT_EQ(lines_text(geometry_faults(p)), "");
  EXPECT_EQ(lines_text(text_faults(p, rows)), "");
}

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

// A link planted at the picture's name (to the full device, where a write
// would fail) is replaced by the picture; the device is never written.
TEST(PictureFailures, APictureLinkIsReplacedNotWrittenThrough) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
  Sandbox plain;
  plain.write("prog.c", kIfSource);
  ASSERT_EQ(plain.run({"-x", "-p40", "-g", "prog.c"}).exit_code, 0);
  Sandbox box;
  box.write("prog.c", kIfSource);
  ASSERT_EQ(::symlink("/dev/full", box.path("prog.svg").c_str()), 0);
  RunResult r = box.run({"-x", "-p40", "-g", "prog.c"});
  EXPECT_EQ(r.out, kStart + kGenerated + kNormalEnd);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"prog.c", "prog.nas", "prog.svg"}));
  struct stat st;
  ASSERT_EQ(::lstat(box.path("prog.svg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(box.read("prog.svg"), plain.read("prog.svg"));
  EXPECT_EQ(box.read("prog.nas"), plain.read("prog.nas"));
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
