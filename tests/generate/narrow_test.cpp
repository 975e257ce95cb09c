// Drawings too narrow for what goes into them: nothing is drawn into the
// CR LF or past the line, text that cannot fit is dropped, and a label with
// no room beside it keeps its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"
#include "generate/gen_harness.h"
#include "workfile/workfile.h"

namespace kelt::test {
namespace {

GenOptions narrow_page(int width) {
  GenOptions o;
  o.page_width = width;
  return o;
}

// 'while <condition> x;' at the outermost level of a narrow drawing.
struct NarrowLoop {
  const char* name;
  const char* condition;
  int page_width;
  std::vector<std::string> rows;
};

const NarrowLoop kNarrowLoops[] = {
    // 4 columns wide: the label goes one letter per line, the condition finds
    // no room beside it and no text width below it, and the body is narrower
    // than any text
    {"loop in four columns keeps its label", "(a)", 10,
     {"  +---+", "  | w |", "  | h |", "  | i |", "  | l |", "  | e |", "  |  ++", "  +--++"}},
    // 10 columns wide: the label leaves no room beside it, so the whole
    // condition goes below it from the continuation column on (left + 6, 3
    // columns), cut in the word, and the label stays whole instead of being
    // overwritten by the condition's first line
    {"condition without room beside the label goes below it", "(abc)", 16,
     {"  +---------+", "  | while   |", "  |     (ab |", "  |      c) |", "  |  +------+",
      "  |  | x;   |", "  +--+------+"}},
};

TEST(NarrowDrawing, LoopLabels) {
  for (const NarrowLoop& c : kNarrowLoops) {
    SCOPED_TRACE(c.name);
    WorkfileBuilder w;
    w.root(1, 0, 0).structure(kLoopBeg, 1, 1, 0);
    w.text(c.condition).element(kElemBody, kLoopBeg, kLoopBody);
    w.text("x;").element(kElemEnd, kLoopBeg, kLoopEndSemi).end();
    Sandbox sandbox;
    RunResult r = run_generation(sandbox, w.bytes(), narrow_page(c.page_width));
    EXPECT_EQ(r.out, summary(0, 1, 0) + "\n");
    EXPECT_EQ(sandbox.read("prog.nas"), drawing(c.rows, false));
  }
}

// Twelve cases in a switch 14 columns wide: the case header runs past the
// right border and is cut there; the border keeps its bar and the line end
// its blank, CR and LF.
TEST(NarrowDrawing, CaseHeaderIsCutAtTheRightBorder) {
  WorkfileBuilder w;
  w.root(0, 1, 0);
  int64_t previous = w.structure(kKwSwitch, 0, 12, 0);
  w.text("(e)");
  for (int i = 0; i < 12; ++i) {
    int64_t c = w.structure(kKwCase, 0, 1, 0);
    if (i > 0) w.link(previous, c);
    previous = c;
  }
  w.element(kElemEnd, kKwSwitch, kSwitchEndBrace).end();
  Sandbox sandbox;
  RunResult r = run_generation(sandbox, w.bytes(), narrow_page(20));
  EXPECT_EQ(r.out, summary(0, 1, 0) + "\n");
  EXPECT_EQ(sandbox.read("prog.nas"), drawing({
                                          "  +-------------+",
                                          "  | switch  (e) |",
                                          "  +-1+-2+-3+-4+-|",
                                          "  ++++++-++++++-+",
                                      }, false));
}

}  // namespace
}  // namespace kelt::test
