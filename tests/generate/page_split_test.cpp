// Page splitting: an output of several pages rewritten page after page, and
// the failures of its files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "generate/gen_harness.h"
#include "base/context.h"
#include "files/run.h"
#include "generate/page_split.h"
#include "base/settings.h"

namespace kelt::test {
namespace {

struct Split {
  int page_width = 10;
  long long pages = 2;
  bool controls = true;
  const char* nas_name = "prog.nas";
  const char* src_name = "prog.c";
  std::function<void()> before;
};

// Runs page_split in a child on the output file as the sandbox holds it.
RunResult run_split(const Sandbox& sandbox, const Split& split) {
  return sandbox.run_child([&] {
    exit_on_failure([&] {
      LocalRun t(split.page_width, split.controls);
      t.run.ctx.page_count = split.pages;
      t.run.ctx.nas_name = split.nas_name;
      t.run.ctx.src_name = split.src_name;
      if (split.before) split.before();
      Generation generation{t.run};  // a drawing without characters kept aside
      page_split(generation);
      std::printf("split\n");
    });
  });
}

// A drawing of 3 pages of 20 columns: its lines of 60 bytes, cut into slices
// of 20, 20 and 18 characters (the CR LF of a line is its own line end).
TEST(PageSplit, ThreePageDrawingIsRewrittenPageAfterPage) {
  for (bool controls : {true, false}) {
    WorkfileBuilder w;
    w.root(0, 5, 0).text("x = 1;").end();
    GenOptions options;
    options.page_width = 20;
    options.controls = controls;
    options.split = true;
    Sandbox sandbox;
    RunResult r = run_generation(sandbox, w.bytes(), options);
    EXPECT_EQ(r.out, summary(0, 3, 0) + "\n");
    std::string expected = "\f"
                           "  +-----------------\r\n"
                           "  | x = 1;          \r\n"
                           "  +-----------------\r\n"
                           "\f"
                           "--------------------\r\n"
                           "                    \r\n"
                           "--------------------\r\n"
                           "\f"
                           "----------------+ \r\n"
                           "                | \r\n"
                           "----------------+ \r\n";
    if (controls) expected += "\x12";
    EXPECT_EQ(sandbox.read("prog.nas"), expected) << controls;
    EXPECT_EQ(sandbox.files(), (std::vector<std::string>{"prog.nas", "prog.wrk"}));
  }
}

struct SplitCase {
  const char* name;
  std::string input;
  int page_width;
  long long pages;
  bool controls;
  std::string expected;
};

std::string repeat(char c, size_t n) { return std::string(n, c); }
using test::repeat;  // the text form, beside this one

// The output is read in blocks of 64 KiB: 2978 lines of 22 bytes fill all
// but the last 20 bytes of the first block.
const std::string kBlockFill = repeat("0123456789abcdefghij\r\n", 2978);

const SplitCase kSplits[] = {
    // a line no longer than a page goes nowhere; a page behind a line's end
    // gets two blanks; the start control byte is not copied
    {"ShortLinesAndPagesBehindTheEnd",
     "\x0f" "abcdefghijklmno\r\n" "short\r\n" "0123456789\r\n" "\x12", 10, 3, true,
     "\f" "abcdefghij\r\n" "0123456789\r\n"
     "\f" "klmno\r\n" "  \r\n"
     "\f" "  \r\n" "  \r\n" "\x12"},
    // a line of the page width without a line feed is no longer than a page
    {"UnterminatedLineOfPageWidthIsSkipped", "abcdefghijk\r\n" "0123456789", 10, 2, false,
     "\f" "abcdefghij\r\n" "\f" "k\r\n"},
    {"LoneCarriageReturnStaysACharacter", "ab\rcdefg\r\n", 4, 2, false,
     "\f" "ab\rc\r\n" "\f" "defg\r\n"},
    // lines of 2500 characters are read whole and stay aligned
    {"LinesLongerThanTheLineBuffer",
     repeat('a', 999) + repeat('b', 999) + repeat('c', 502) + "\r\n" + repeat('a', 999) +
         repeat('b', 999) + repeat('c', 502) + "\r\n",
     999, 3, false,
     "\f" + repeat('a', 999) + "\r\n" + repeat('a', 999) + "\r\n" + "\f" + repeat('b', 999) +
         "\r\n" + repeat('b', 999) + "\r\n" + "\f" + repeat('c', 502) + "\r\n" +
         repeat('c', 502) + "\r\n"},
    // the CR of a CR LF is the last byte of a block, its LF the first of the next
    {"CrLfAcrossAReadBlock",
     kBlockFill + "0123456789ABCDEFGHI\r\n" + "0123456789abcdefghij\r\n", 10, 2, false,
     "\f" + repeat("0123456789\r\n", 2980) + "\f" + repeat("abcdefghij\r\n", 2978) +
         "ABCDEFGHI\r\n" + "abcdefghij\r\n"},
    {"LoneCarriageReturnAtTheEndOfAReadBlock",
     kBlockFill + "0123456789ABCDEFGHI\rJ\r\n", 10, 2, false,
     "\f" + repeat("0123456789\r\n", 2979) + "\f" + repeat("abcdefghij\r\n", 2978) +
         "ABCDEFGHI\r\r\n"},
    // the rewrite is shorter than the output it replaces: nothing of the
    // old bytes stays behind it
    {"ShorterThanTheOutputItReplaces", "abcdefghijk\r\n" + repeat("short\r\n", 10), 10, 2,
     false, "\f" "abcdefghij\r\n" "\f" "k\r\n"},
    // a line longer than a block is gathered whole
    {"LineLongerThanAReadBlock",
     repeat('a', 999) + repeat('b', 69001) + "\r\n" + repeat('c', 1000) + "\r\n", 999, 2, false,
     "\f" + repeat('a', 999) + "\r\n" + repeat('c', 999) + "\r\n" + "\f" + repeat('b', 999) +
         "\r\n" + "c\r\n"},
};

class PageSplits : public testing::TestWithParam<SplitCase> {};

TEST_P(PageSplits, RewriteTheOutput) {
  const SplitCase& c = GetParam();
  Sandbox sandbox;
  sandbox.write("prog.nas", c.input);
  Split split;
  split.page_width = c.page_width;
  split.pages = c.pages;
  split.controls = c.controls;
  RunResult r = run_split(sandbox, split);
  EXPECT_EQ(r.out, "split\n");
  EXPECT_EQ(sandbox.read("prog.nas"), c.expected);
  EXPECT_EQ(sandbox.files(), std::vector<std::string>{"prog.nas"});
}

INSTANTIATE_TEST_SUITE_P(PageSplit, PageSplits, testing::ValuesIn(kSplits),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                           return std::string(info.param.name);
                         });

const char kInput[] = "abcdefghijklmno\r\n0123456789abcde\r\n";

struct SplitFailure {
  const char* name;
  const char* nas_name;
  const char* src_name;
  // prepares the sandbox beyond prog.nas, which holds kInput
  std::function<void(const Sandbox&)> prepare;
  long long file_limit;  // 0: none
  const char* console;
  int exit_code;
  std::vector<std::string> files;
};

void make_dir(const Sandbox& s, const char* name) { ::mkdir(s.path(name).c_str(), 0700); }

const SplitFailure kFailures[] = {
    {"OutputMissing", "gone.nas", "prog.c", nullptr, 0,
     "'fopen' error 02\nStructogramm file cannot be reopened\n", 254, {"prog.nas"}},
    {"OutputPathThroughARegularFile", "prog.nas/x.nas", "prog.c", nullptr, 0,
     "'fopen' error 20\nStructogramm file cannot be reopened\n", 254, {"prog.nas"}},
    {"SliceCannotBeCreated", "prog.nas", "prog.c", [](const Sandbox& s) { make_dir(s, "prog.n01"); },
     0, "'fopen' error 21\nStructogramm workfile cannot be opened\n", 3,
     {"prog.n00", "prog.n01", "prog.nas"}},
    // the slices of an output named .nas are .nas.n00 and .nas.n01
    {"SliceNamesOfADotName", ".nas", "prog.c",
     [](const Sandbox& s) {
       s.write(".nas", kInput);
       make_dir(s, ".nas.n01");
     },
     0, "'fopen' error 21\nStructogramm workfile cannot be opened\n", 3,
     {".nas", ".nas.n00", ".nas.n01", "prog.nas"}},
    // a source named like a slice is not overwritten
    {"SliceWouldBeTheSource", "prog.nas", "prog.n01",
     [](const Sandbox& s) { s.write("prog.n01", "int x;\n"); }, 0,
     "'fopen' error 17\nStructogramm workfile cannot be opened\n", 3,
     {"prog.n00", "prog.n01", "prog.nas"}},
    {"SliceWouldBeTheSourceByAnotherName", "prog.nas", "./prog.n00",
     [](const Sandbox& s) { s.write("prog.n00", "int x;\n"); }, 0,
     "'fopen' error 17\nStructogramm workfile cannot be opened\n", 3, {"prog.n00", "prog.nas"}},
    {"SliceWriteFails", "prog.nas", "prog.c", nullptr, 10,
     "'write' error 27\nStructogramm workfile cannot be opened\n", 3,
     {"prog.n00", "prog.n01", "prog.nas"}},
    // the rewritten output is longer than the drawing: every slice line
    // has a line end of its own
    {"RewriteOfTheOutputFails", "prog.nas", "prog.c", nullptr, sizeof kInput - 1,
     "'write' error 27\nStructogramm file cannot be reopened\n", 254,
     {"prog.n00", "prog.n01", "prog.nas"}},
};

class PageSplitFailures : public testing::TestWithParam<SplitFailure> {};

TEST_P(PageSplitFailures, EndTheProcess) {
  const SplitFailure& c = GetParam();
  Sandbox sandbox;
  sandbox.write("prog.nas", kInput);
  if (c.prepare) c.prepare(sandbox);
  Split split;
  split.nas_name = c.nas_name;
  split.src_name = c.src_name;
  if (c.file_limit > 0) split.before = [&] { limit_file_size(c.file_limit); };
  RunResult r = run_split(sandbox, split);
  EXPECT_EQ(r.out, c.console);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(sandbox.files(), c.files);
}

INSTANTIATE_TEST_SUITE_P(PageSplit, PageSplitFailures, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<SplitFailure>& info) {
                           return std::string(info.param.name);
                         });

// The rewrite stops at the file size limit: the output holds the first
// bytes of the rewrite and nothing else, "\f", two lines of page 1, "\f",
// the first line of page 2 and the first letter of the second.
TEST(PageSplit, FailedRewriteLeavesTheBytesWrittenBeforeTheFailure) {
  Sandbox sandbox;
  sandbox.write("prog.nas", kInput);
  Split split;
  split.before = [] { limit_file_size(sizeof kInput - 1); };
  RunResult r = run_split(sandbox, split);
  EXPECT_EQ(r.exit_code, 254);
  EXPECT_EQ(sandbox.read("prog.nas"), "\f" "abcdefghij\r\n" "0123456789\r\n" "\f" "klmno\r\n" "a");
}

TEST(PageSplit, SourceNamedLikeASliceKeepsItsContent) {
  Sandbox sandbox;
  sandbox.write("prog.nas", kInput);
  sandbox.write("prog.n00", "int x;\n");
  Split split;
  split.src_name = "prog.n00";
  RunResult r = run_split(sandbox, split);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(sandbox.read("prog.n00"), "int x;\n");
  EXPECT_EQ(sandbox.read("prog.nas"), kInput);
}

}  // namespace
}  // namespace kelt::test
