// The canvas and the column stack below the record dispatch: positioned
// writes, the order of rule and text, and the pools of the column stack.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "e2e/harness.h"
#include "generate/canvas.h"
#include "generate/placement.h"
#include "generate/column_stack.h"
#include "generate/gen_harness.h"
#include "generate/generate.h"
#include "base/context.h"
#include "files/run.h"
#include "base/settings.h"

namespace kelt::test {
namespace {

// In the child: a generation of one page of 40 columns (-x) with the
// outermost box innermost and prog.nas open as the output.
Generation& setup_canvas() {
  settings.page_width = 40;
  settings.ctl_table[kCtlStart] = "";
  settings.ctl_table[kCtlEnd] = "";
  if (ctx_init() != 0) std::_Exit(124);
  const unsigned char root[12] = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0};
  std::memcpy(run_ctx.line_buf, root, sizeof root);
  // the child's own: it ends at the child's exit, when the lines that wait
  // go out
  static Generation g{legacy_run()};
  gen_setup(g);
  g.stack.top = &g.stack.root;
  g.stack.limit = &g.stack.root;
  run_ctx.nas_handle = ::open("prog.nas", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  return g;
}

TEST(Canvas, SegmentThatEndsBeforeItBeginsWritesNothing) {
  Sandbox sandbox;
  RunResult r = sandbox.run_child([] {
    Generation& g = setup_canvas();
    g.stack.root.max_line = 5;  // line 1 exists across the box: only the segment goes out
    copy_frame(g.canvas);
    set_segment(g.canvas, 10);
    end_segment(g.canvas, 5);
    put_line(g);
    std::printf("out_line=%lld\n", static_cast<long long>(g.canvas.out_line));
  });
  EXPECT_EQ(r.out, "out_line=1\n");
  EXPECT_EQ(sandbox.read("prog.nas"), "");
}

// Line 120000001 of 40 bytes starts beyond 4 GiB; only its segment is
// written, so the file stays sparse.
TEST(Canvas, LinesBeyondFourGibibytesGoToTheirOffset) {
  Sandbox sandbox;
  RunResult r = sandbox.run_child([] {
    Generation& g = setup_canvas();
    g.stack.root.max_line = 200000000;
    g.canvas.out_line = 120000000;
    copy_frame(g.canvas);
    std::memcpy(g.canvas.work_line + 10, "HELLO", 5);
    set_segment(g.canvas, 10);
    end_segment(g.canvas, 15);
    put_line(g);
  });
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const long long offset = 120000000LL * 40 + 10;
  struct stat st;
  ASSERT_EQ(::stat(sandbox.path("prog.nas").c_str(), &st), 0);
  EXPECT_EQ(static_cast<long long>(st.st_size), offset + 5);
  int fd = ::open(sandbox.path("prog.nas").c_str(), O_RDONLY);
  char got[6] = {};
  EXPECT_EQ(::pread(fd, got, 5, offset), 5);
  ::close(fd);
  EXPECT_STREQ(got, "HELLO");
}

// A box without text width drops its text, but a rule that is due is still
// drawn first.
TEST(Canvas, DueRuleIsDrawnBeforeTextIsDropped) {
  Sandbox sandbox;
  RunResult r = sandbox.run_child([] {
    Generation& g = setup_canvas();
    g.stack.root.width = 3;
    set_text_area(g.run.settings, g.stack.root);
    g.stack.root.flags = BoxEntry::RULE_DUE;
    put_text_box(g, "abc", 3);
    std::printf("out_line=%lld ruled=%d\n", static_cast<long long>(g.canvas.out_line),
                g.stack.root.flags & BoxEntry::RULED);
  });
  EXPECT_EQ(r.out, "out_line=1 ruled=1\n");
  EXPECT_EQ(sandbox.read("prog.nas"), drawing({"  +--+                              |"}, false));
}

// Entries come 100 to a pool: the first and the 101st open one; closing the
// 101st releases its pool, and the next entry at that depth opens one again.
TEST(ColumnStack, EveryHundredthEntryOpensAPool) {
  Sandbox sandbox;
  RunResult r = sandbox.run_child([] {
    Generation& g = setup_canvas();
    std::memset(run_ctx.line_buf, 0, 12);  // records of no node
    std::string heads;
    for (int depth = 1; depth <= 101; ++depth) {
      box_push(g);
      if (g.stack.top->flags & BoxEntry::POOL_HEAD) heads += std::to_string(depth) + " ";
    }
    box_pop(g);
    std::printf("heads=%slimit_is_top=%d ", heads.c_str(), g.stack.limit == g.stack.top);
    box_push(g);
    std::printf("again=%d\n", (g.stack.top->flags & BoxEntry::POOL_HEAD) != 0);
  });
  EXPECT_EQ(r.out, "heads=1 101 limit_is_top=1 again=1\n");
}

// Columns opened beside one another take consecutive slots too: the 101st
// column of a chain opens a pool, and closing the chain releases it all.
TEST(ColumnStack, ChainOfColumnsAcrossPools) {
  Sandbox sandbox;
  RunResult r = sandbox.run_child([] {
    Generation& g = setup_canvas();
    std::memset(run_ctx.line_buf, 0, 12);
    box_push(g);
    g.stack.top->flags |= BoxEntry::CHAINED;
    std::string heads = (g.stack.top->flags & BoxEntry::POOL_HEAD) ? "1 " : "";
    for (int column = 2; column <= 150; ++column) {
      box_push_beside(g);
      if (g.stack.top->flags & BoxEntry::POOL_HEAD) heads += std::to_string(column) + " ";
    }
    box_pop(g);
    std::printf("heads=%sat_root=%d\n", heads.c_str(),
                g.stack.top == &g.stack.root && g.stack.limit == &g.stack.root);
  });
  EXPECT_EQ(r.out, "heads=1 101 at_root=1\n");
}

// 150 nested blocks, text in the innermost: one rule above it, one below.
TEST(ColumnStack, DeepNestingAcrossPools) {
  WorkfileBuilder w;
  w.root(0, 1, 0);
  for (int i = 0; i < 150; ++i) w.structure(kBlockBeg, 0, 1, 0);
  w.text("x;");
  for (int i = 0; i < 150; ++i) w.element(2, kBlockBeg, kBlockEnd);
  w.end();
  Sandbox sandbox;
  RunResult r = run_generation(sandbox, w.bytes(), GenOptions{});
  EXPECT_EQ(r.out, summary(0, 1, 0) + "\n");
  EXPECT_EQ(sandbox.read("prog.nas"), drawing({
                                          "  +---------------------------------+",
                                          "  | x;                              |",
                                          "  +---------------------------------+",
                                      }, false));
}

}  // namespace
}  // namespace kelt::test
