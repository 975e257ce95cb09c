// Whole runs on texts that are long, hold UTF-8, or hold control bytes: the
// command line, the console, the files left and the drawing, row by row
// (each row an output line without its last three bytes: blank, CR, LF).
// Every expectation is worked out by hand from the rules of text placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/picture.h"

namespace kelt::test {
namespace {

// A page of 999 columns: the outermost box is 993 wide, its text 990.
constexpr size_t kWide = 990;
// A page of 40 columns: the outermost box is 34 wide, its text 31.
constexpr size_t kNarrow = 31;

// A row of the outermost box: its border, a blank, text filled up with
// blanks to width columns, a blank and the border. cols is the width of text
// in columns, counted by hand where it holds characters of more bytes.
std::string row(size_t width, const std::string& text, size_t cols) {
  return "  | " + text + std::string(width - cols, ' ') + " |";
}
std::string row(size_t width, const std::string& text) { return row(width, text, text.size()); }
// A rule across the outermost box.
std::string rule(size_t width) { return "  +" + std::string(width + 2, '-') + "+"; }

// The rows of a text without blanks or line ends where it is cut, in a
// text width of width: the first row holds width characters, every further
// row a blank and width - 1 characters; each row starts with lead.
std::vector<std::string> cut_rows(size_t width, const std::string& lead, const std::string& text) {
  size_t room = width - lead.size();
  std::vector<std::string> rows = {row(width, lead + text.substr(0, room))};
  for (size_t at = room; at < text.size(); at += room - 1)
    rows.push_back(row(width, lead + " " + text.substr(at, room - 1)));
  return rows;
}

std::vector<std::string> framed(size_t width, const std::vector<std::vector<std::string>>& parts) {
  std::vector<std::string> rows = {rule(width)};
  for (const std::vector<std::string>& p : parts) rows.insert(rows.end(), p.begin(), p.end());
  rows.push_back(rule(width));
  return rows;
}

struct TextCase {
  std::string name;
  std::string source;
  std::vector<std::string> options;  // besides -v -x and prog.c
  std::vector<std::string> rows;
};

// Runs kelt -v -x, the options and prog.c: only the result line, exit code
// 0, no file but the source and the drawing, and the drawing of rows.
void expect_case(const TextCase& c) {
  SCOPED_TRACE(c.name);
  Sandbox box;
  box.write("prog.c", c.source);
  std::vector<std::string> args = {"-v", "-x"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("prog.c");
  RunResult r = box.run(args);
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"prog.c", "prog.nas"}));
  std::string expected = drawing(c.rows, false);
  std::string got = box.read("prog.nas");
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << got.substr(0, 3000);
}

std::string as(size_t n) { return std::string(n, 'a'); }

// A text that the workfile holds in two records or more, cut at 1997
// characters, is drawn as if it came in one: its rows are cut only at the
// box's width, a line end right behind the cut is kept, and the record
// boundary leaves no trace.
TEST(TextCases, LongTextsAreDrawnWhole) {
  std::vector<TextCase> cases;
  // a statement of 1997 to 2001 characters in a block
  for (size_t n : {1996, 1997, 1998, 1999, 2000}) {
    std::string text = as(n) + ";";
    cases.push_back({"statement of " + std::to_string(text.size()), "{" + text + "}\n", {"-p999"},
                     framed(kWide, {cut_rows(kWide, "", text)})});
  }
  // a line end at the 1996th to 1999th character of the text
  for (size_t k : {1995, 1996, 1997, 1998}) {
    cases.push_back({"line end behind " + std::to_string(k), "{" + as(k) + "\nb;}\n", {"-p999"},
                     framed(kWide, {cut_rows(kWide, "", as(k)), {row(kWide, "b;")}})});
  }
  // a comment: '*' for its opening, the blank before its close kept
  for (size_t n : {1996, 1997, 1998}) {
    std::string c(n, 'c');
    cases.push_back({"comment of " + std::to_string(n), "{/*" + c + " */}\n", {"-p999"},
                     framed(kWide, {cut_rows(kWide, "", "*" + c)})});
  }
  // a string literal
  for (size_t n : {1993, 1994, 1995, 1996}) {
    std::string text = "s=\"" + std::string(n, 'd') + "\";";
    cases.push_back({"literal of " + std::to_string(n), "{" + text + "}\n", {"-p999"},
                     framed(kWide, {cut_rows(kWide, "", text)})});
  }
  // 10,000 and 100,000 characters
  for (size_t n : {10000, 100000}) {
    std::string text = as(n - 1) + ";";
    cases.push_back({"statement of " + std::to_string(n), "{" + text + "}\n", {"-p999"},
                     framed(kWide, {cut_rows(kWide, "", text)})});
  }
  for (const TextCase& c : cases) expect_case(c);
}

// A condition of 2002 characters: 983 of them beside the label, the rest in
// the continuation area (4 columns further in, 986 wide) cut at its width.
TEST(TextCases, LongConditionIsDrawnWhole) {
  std::string cond = "(" + std::string(2000, 'e') + ")";
  std::vector<std::string> rows = {rule(kWide), row(kWide, "while  " + cond.substr(0, 983)),
                                   row(kWide, "    " + cond.substr(983, 986)),
                                   row(kWide, "     " + cond.substr(1969)),
                                   "  |  +" + std::string(989, '-') + "+",
                                   "  |  | x" + std::string(986, ' ') + " |",
                                   "  +--+" + std::string(989, '-') + "+"};
  expect_case({"condition", "while " + cond + " x;\n", {"-p999"}, rows});
}

// With -f, a header longer than a record is drawn whole, with its line end,
// as the same function alone in a file is drawn.
TEST(TextCases, LongHeaderOfAChosenFunctionIsDrawnWhole) {
  std::string params = std::string(1500, 'p') + ",\n" + std::string(1000, 'q');
  std::string header = "int f(" + params + ")";
  std::string first = "int f(" + std::string(1500, 'p') + ",";
  // the header, a rule, the body, and the closing rule
  std::vector<std::string> rows = framed(kWide, {cut_rows(kWide, "", first),
                                                 {row(kWide, std::string(990, 'q')),
                                                  row(kWide, " " + std::string(10, 'q') + ")"),
                                                  rule(kWide), row(kWide, "x;")}});
  expect_case({"alone", header + "\n{ x; }\n", {"-p999"}, rows});
  expect_case({"chosen", "int g(void)\n{ y; }\n" + header + "\n{ x; }\n", {"-p999", "-m", "-ff"}, rows});
}

// Where the text is UTF-8, widths count columns: a character of two or
// more bytes takes one column, an East Asian wide one two, a combining mark
// none; a cut never splits a character; a byte that begins no valid
// sequence (Latin-1) takes one column as before.
TEST(TextCases, WidthsCountColumns) {
  const std::string kan = "\xE6\xBC\xA2";  // a wide character, 3 bytes, 2 columns
  std::string kan12;
  for (int i = 0; i < 12; ++i) kan12 += kan;
  const TextCase cases[] = {
      {"umlauts in a comment", "{ /* Z\xC3\xA4hler f\xC3\xBCr Gr\xC3\xB6\xC3\x9F" "e */ }\n", {"-p40"},
       framed(kNarrow, {{row(kNarrow, "* Z\xC3\xA4hler f\xC3\xBCr Gr\xC3\xB6\xC3\x9F" "e", 18)}})},
      {"wide characters cut before one that does not fit",
       "{ xx = \"" + kan12 + kan + kan + kan + kan + "\"; }\n", {"-p40"},
       framed(kNarrow, {{row(kNarrow, "xx = \"" + kan12, 30),
                         row(kNarrow, " " + kan + kan + kan + kan + "\";", 11)}})},
      {"a combining mark", "{ /* Cafe\xCC\x81 */ }\n", {"-p40"},
       framed(kNarrow, {{row(kNarrow, "* Cafe\xCC\x81", 6)}})},
      {"Latin-1 bytes", "{ /* Gr\xF6\xDF" "e */ }\n", {"-p40"},
       framed(kNarrow, {{row(kNarrow, "* Gr\xF6\xDF" "e", 7)}})},
      {"a condition beside its label", "while (gr\xC3\xB6\xC3\x9F" "e > 0) x;\n", {"-p40"},
       {rule(kNarrow), row(kNarrow, "while  (gr\xC3\xB6\xC3\x9F" "e > 0)", 18),
        "  |  +------------------------------+", "  |  | x                            |",
        "  +--+------------------------------+"}},
  };
  for (const TextCase& c : cases) expect_case(c);
}

// Columns of the drawing as a reader counts them: here every byte below 0x80
// takes one, and each character of three bytes (all wide in these sources) two.
size_t columns_of(const std::string& line) {
  size_t cols = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x80) ++cols;
    if (c >= 0xE0) cols += 2;
  }
  return cols;
}

// A drawing split into two pages of 40 columns: no wide character is cut
// in two by the split, so every slice of every page is 40 columns wide (38
// on the last page), and a CR before its line feed.
TEST(TextCases, PagesOfWideCharactersKeepTheirWidth) {
  std::string kan;
  for (int i = 0; i < 200; ++i) kan += "\xE6\xBC\xA2";
  for (size_t lead = 0; lead < 2; ++lead) {
    Sandbox box;
    box.write("prog.c", "{ " + std::string(lead, 'x') + "s = \"" + kan + "\"; }\n");
    RunResult r = box.run({"-v", "-x", "-p40", "-b50", "prog.c"});
    EXPECT_EQ(r.out, "Structogramm output width is 2 pages\n" + kGenerated);
    std::vector<std::string> pages;
    std::string out = box.read("prog.nas");
    for (size_t at = 0; (at = out.find('\f', at)) != std::string::npos; ++at) pages.push_back("");
    ASSERT_EQ(pages.size(), 2u);
    size_t page = 0;
    for (const std::string& line : lines(out.substr(1))) {
      if (line.empty()) continue;
      std::string slice = line;
      if (slice[0] == '\f') {
        slice.erase(0, 1);
        ++page;
      }
      EXPECT_EQ(columns_of(slice), page == 0 ? 41u : 39u) << lead << " " << slice;
    }
  }
}

// A form feed or another control character other than tab and line end is
// drawn as one blank; a zero byte is read as a blank, so the text behind it
// on its line is read.
TEST(TextCases, ControlCharactersAreBlanks) {
  const TextCase cases[] = {
      {"a form feed in a comment", "{ /* a\fb */ }\n", {"-p40"}, framed(kNarrow, {{row(kNarrow, "* a b")}})},
      {"escape and DEL in a statement", "{ x;\x1by\x7fz; }\n", {"-p40"},
       framed(kNarrow, {{row(kNarrow, "x; y z;")}})},
      {"a C1 control in UTF-8", "{ /* a\xC2\x85" "b */ }\n", {"-p40"}, framed(kNarrow, {{row(kNarrow, "* a b")}})},
      {"a zero byte", std::string("x = 1;\0 while (a) b = 2;\n", 25), {"-p40"},
       {rule(kNarrow), row(kNarrow, "x = 1;"), rule(kNarrow), row(kNarrow, "while  (a)"),
        "  |  +------------------------------+", "  |  | b = 2                        |",
        "  +--+------------------------------+"}},
  };
  for (const TextCase& c : cases) expect_case(c);
}

// The picture draws the same: a control character as a blank, and the
// length of a text element is its width in columns, 8 units each.
TEST(TextCases, PictureTextHasTheWidthOfItsColumns) {
  Sandbox box;
  box.write("prog.c", "{ /* a\fb */ x = \"Gr\xC3\xB6\xC3\x9F" "e\xE6\xBC\xA2\"; }\n");
  RunResult r = box.run({"-v", "-x", "-p40", "-g", "prog.c"});
  EXPECT_EQ(r.exit_code, 0);
  Picture p = read_picture(box.read("prog.svg"));
  ASSERT_EQ(p.error, "");
  // the comment ends with a blank and the blank behind it gives another;
  // the picture draws the comment without its mark and the blank behind
  // it: "a b  x = "Größe漢";" is 17 characters of one column and one of two
  ASSERT_EQ(p.texts.size(), 1u);
  EXPECT_EQ(p.texts[0].text, "a b  x = \"Gr\xC3\xB6\xC3\x9F" "e\xE6\xBC\xA2\";");
  EXPECT_EQ(p.texts[0].comment, "a b ");
  EXPECT_EQ(p.texts[0].length, 152);
}

}  // namespace
}  // namespace kelt::test
