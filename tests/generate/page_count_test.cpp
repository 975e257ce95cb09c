// The size of the drawing: the outermost counts decide the pages, and every
// line spans them all.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"
#include "generate/gen_harness.h"

namespace kelt::test {
namespace {

struct PageCase {
  const char* name;
  uint16_t i, b, e;
  int page_width;
  long long pages;
};

// The widths in the names are 3 * i + 8 * b + 4 * e; the pages are that width plus 6, divided by
// the page width and rounded up. So 3, 18, 1 gives 9 + 144 + 4 = 157, and 163 columns need two
// pages of 162. In 16 bits 65536 would be 0, like a root without counts.
const PageCase kPages[] = {
    {"TenBlocksFitOnePage", 0, 10, 0, 162, 1},
    {"Width156FitsOnePage", 0, 19, 1, 162, 1},
    {"Width157NeedsTwoPages", 3, 18, 1, 162, 2},
    {"Width200AtP80NeedsThree", 0, 25, 0, 80, 3},
    {"Width65536IsNotTakenForEmpty", 0, 8192, 0, 162, 405},
    {"HundredsOfPagesAtP999", 0, 65535, 0, 999, 525},
};

class PageCount : public testing::TestWithParam<PageCase> {};

// Only the closing rule is drawn: across the whole width of all pages.
TEST_P(PageCount, LinesSpanAllPages) {
  const PageCase& c = GetParam();
  WorkfileBuilder w;
  w.root(c.i, c.b, c.e).end();
  GenOptions options;
  options.page_width = c.page_width;
  Sandbox sandbox;
  RunResult r = run_generation(sandbox, w.bytes(), options);
  EXPECT_EQ(r.out, summary(0, c.pages, 0) + "\n");
  long long line_len = c.pages * c.page_width;
  // Two blanks, two plus signs and the closing blank, CR and LF take 7 bytes of the line; dashes
  // fill the rest.
  std::string rule = "  +" + std::string(static_cast<size_t>(line_len - 7), '-') + "+";
  EXPECT_EQ(sandbox.read("prog.nas"), drawing({rule}, false));
}

INSTANTIATE_TEST_SUITE_P(Generation, PageCount, testing::ValuesIn(kPages),
                         [](const testing::TestParamInfo<PageCase>& info) {
                           return std::string(info.param.name);
                         });

// A text record alone is not enough: with all root counts 0, gen_run returns 1 and no page is
// counted. As controls are on, the empty output also shows that no control string is written.
TEST(PageCount, NoStructureLeavesTheOutputEmpty) {
  WorkfileBuilder w;
  w.root(0, 0, 0).text("x = 1;").end();
  GenOptions options;
  options.controls = true;
  Sandbox sandbox;
  RunResult r = run_generation(sandbox, w.bytes(), options);
  EXPECT_EQ(r.out, "No structure statement encountered\n" + summary(1, 0, 1) + "\n");
  EXPECT_EQ(sandbox.read("prog.nas"), "");
}

}  // namespace
}  // namespace kelt::test
