// Options of the command line, each seen through what it changes in a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

const std::string kLoop = "while (a) { x = 1; }\n";  // width: one indent step and one block
const std::string kIfThen = "{ if (a) x; y; }\n";      // width: one block and one empty block

std::string pages(int n) {
  return "Structogramm output width is " + std::to_string(n) + " pages\n";
}

// line_len counts the line ending too, as the test compares the size of the whole file: -p20 must
// give 5 * 20 = 100 bytes.
struct SizeCase {
  std::vector<std::string> args;
  size_t line_len;
};

// The drawing of kLoop has five lines of line_len bytes each.
TEST(Options, PageWidth) {
  // Values outside the range, a missing number and a negative one all give the default of 162, not
  // the nearest limit. In -p40x the digits before the x count.
  const SizeCase cases[] = {
      {{"-p20"}, 20},  {{"-p=40"}, 40},   {{"-p40x"}, 40},  {{"-p999"}, 999},
      {{"-p9"}, 162},  {{"-p1000"}, 162}, {{"-p"}, 162},    {{"-p-40"}, 162},
      // past 65535 the value stays out of range instead of wrapping to 40
      {{"-p65576"}, 162},
  };
  for (const SizeCase& c : cases) {
    Sandbox box;
    box.write("prog.c", kLoop);
    std::vector<std::string> args = c.args;
    // -x matters here: without it two control bytes would be added and the size would no longer be
    // a multiple of the line length.
    args.insert(args.end(), {"-v", "-x", "prog.c"});
    RunResult r = box.run(args);
    EXPECT_EQ(r.out, kGenerated) << c.args[0];
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(box.read("prog.nas").size(), 5 * c.line_len) << c.args[0];
  }
}

struct PagesCase {
  std::string source;
  std::vector<std::string> args;
  int pages;  // 1: no page message
};

// At -p16 a drawing needs width + 6 columns: one page up to a width of 10.
TEST(Options, BlockAndEmptySizesDecideThePageCount) {
  // A rejected value shows as the default's page count: -b5 needs 2 pages like a bare -b, although
  // the larger 6 fits on one. For -b99, 7 pages hold 112 columns, so the width lies between 91 and
  // 106; the 8 pages of -e99 mean 107 to 122.
  const PagesCase cases[] = {
      {kLoop, {"-b5"}, 2},   {kLoop, {"-b6"}, 1},    {kLoop, {"-b=6"}, 1},
      {kLoop, {"-b7"}, 1},   {kLoop, {"-b99"}, 7},   {kLoop, {"-b100"}, 2},
      {kLoop, {"-b"}, 2},    {kIfThen, {}, 2},        {kIfThen, {"-e2"}, 1},
      {kIfThen, {"-ea2"}, 1}, {kIfThen, {"-er2"}, 1}, {kIfThen, {"-e=2"}, 1},
      {kIfThen, {"-e1"}, 2}, {kIfThen, {"-e"}, 2},    {kIfThen, {"-er"}, 2},
      {kIfThen, {"-e99"}, 8}, {kIfThen, {"-e100"}, 2},
  };
  for (const PagesCase& c : cases) {
    Sandbox box;
    box.write("prog.c", c.source);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-v", "-p16", "prog.c"});
    RunResult r = box.run(args);
    // The page message comes before the result line, and a drawing of one page has none.
    std::string expected = (c.pages > 1 ? pages(c.pages) : "") + kGenerated;
    EXPECT_EQ(r.out, expected) << c.source << " " << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.exit_code, 0);
  }
}

struct TextCase {
  std::string source;
  std::vector<std::string> args;
  std::string text;  // the one text record
};

// -ks keeps runs of blanks in string literals, -kc those in comments and -k both; the blanks
// between code and comment shrink to one in every case. -c changes nothing for a comment after a
// statement, but brings in the one after a closing brace.
TEST(Options, BlanksAndComments) {
  const std::string kLiteral = "x = \"a    b\";   /* c    d */\n";
  const std::string kAfterEnd = "{ }   /* end */\nx;\n";
  const TextCase cases[] = {
      {kLiteral, {}, "text 'x = \"a b\"; * c d \\n'"},
      {kLiteral, {"-ks"}, "text 'x = \"a    b\"; * c d \\n'"},
      {kLiteral, {"-kc"}, "text 'x = \"a b\"; * c    d \\n'"},
      {kLiteral, {"-k"}, "text 'x = \"a    b\"; * c    d \\n'"},
      {kLiteral, {"-kc200"}, "text 'x = \"a b\"; * c    d \\n'"},
      {kLiteral, {"-c"}, "text 'x = \"a b\"; * c d \\n'"},
      {kAfterEnd, {}, "text 'x;\\n'"},
      {kAfterEnd, {"-c"}, "text '* end \\nx;\\n'"},
  };
  for (const TextCase& c : cases) {
    Sandbox box;
    box.write("prog.c", c.source);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-v", "-w", "prog.c"});
    box.run(args);
    std::vector<std::string> records = decode_workfile(box.read("prog.wrk"));
    std::vector<std::string> texts;
    // rfind from position 0 can match only at the start, so this is a prefix test.
    for (const std::string& rec : records)
      if (rec.rfind("text ", 0) == 0) texts.push_back(rec);
    // Comparing whole vectors also fails the case when a second text record turns up or none does.
    EXPECT_EQ(texts, std::vector<std::string>{c.text}) << (c.args.empty() ? "" : c.args[0]);
  }
}

TEST(Options, TraceSwitchesAllGiveTheSameLines) {
  const std::string expected =
      "qxsrcaly : line = 1, src = w, typ = 15, sid = while\n"
      "qxsidori : cont_cond\n"
      "qxsrcaly : line = 1, src =  , typ = 24, sid = do (Cycle)\n"
      "qxsrcaly : line = 1, src = ;, typ = 34, sid = ; (Do)\n"
      "qxsidori : test_contx_stme\n" +
      kGenerated;
  for (const char* opt : {"-t", "-tf", "-ts", "-tx"}) {
    Sandbox box;
    box.write("prog.c", "while (a) x;\n");
    RunResult r = box.run({"-v", opt, "prog.c"});
    EXPECT_EQ(r.out, expected) << opt;
  }
}

TEST(Options, NoControlsLeavesOutTheControlBytesOnly) {
  Sandbox box;
  box.write("prog.c", kLoop);
  box.run({"-v", "prog.c"});
  std::string with = box.read("prog.nas");
  // Writes prog.nas again in the same sandbox, so the first drawing has to be read before this
  // run.
  box.run({"-v", "-x", "prog.c"});
  std::string without = box.read("prog.nas");
  // Stops the test on a mismatch; past it, the first drawing holds at least two bytes, which
  // front, back and substr below rely on.
  ASSERT_EQ(with.size(), without.size() + 2);
  EXPECT_EQ(with.front(), '\x0f');
  EXPECT_EQ(with.back(), '\x12');
  EXPECT_EQ(with.substr(1, without.size()), without);
  EXPECT_EQ(without.substr(0, 3), "  +");
  EXPECT_EQ(without.substr(without.size() - 2), "\r\n");
}

}  // namespace
}  // namespace kelt::test
