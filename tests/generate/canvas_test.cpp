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
#include "run/context.h"
#include "run/settings.h"

namespace kelt::test {
namespace {

// In the child: a drawing of one page of 40 columns (-x) with the outermost
// box innermost and prog.nas open as the output.
void setup_canvas() {
  settings.page_width = 40;
  settings.ctl_table[kCtlStart] = "";
  settings.ctl_table[kCtlEnd] = "";
  if (ctx_init() != 0) std::_Exit(124);
  const unsigned char root[12] = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0};
  std::memcpy(run_ctx.line_buf, root, sizeof root);
  gen_setup();
  run_ctx.box_top = &box_root;
  run_ctx.box_limit = &box_root;
  run_ctx.nas_handle = ::open("prog.nas", O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

TEST(Canvas, SegmentThatEndsBeforeItBeginsWritesNothing) {
  Sandbox sandbox;
  RunResult r = sandbox.run_child([] {
    setup_canvas();
    box_root.max_line = 5;  // line 1 exists across the box: only the segment goes out
    copy_frame();
    set_segment(10);
    end_segment(5);
    put_line();
    std::printf("out_line=%lld\n", static_cast<long long>(run_ctx.out_line));
  });
  EXPECT_EQ(r.out, "out_line=1\n");
  EXPECT_EQ(sandbox.read("prog.nas"), "");
}

// Line 120000001 of 40 bytes starts beyond 4 GiB; only its segment is
// written, so the file stays sparse.
TEST(Canvas, LinesBeyondFourGibibytesGoToTheirOffset) {
  Sandbox sandbox;
  RunResult r = sandbox.run_child([] {
    setup_canvas();
    box_root.max_line = 200000000;
    run_ctx.out_line = 120000000;
    copy_frame();
    std::memcpy(run_ctx.work_line + 10, "HELLO", 5);
    set_segment(10);
    end_segment(15);
    put_line();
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
    setup_canvas();
    box_root.width = 3;
    set_text_area(box_root);
    box_root.flags = BoxEntry::RULE_DUE;
    run_ctx.put_text = "abc";
    run_ctx.text_len = 3;
    put_text_box();
    std::printf("out_line=%lld ruled=%d\n", static_cast<long long>(run_ctx.out_line),
                box_root.flags & BoxEntry::RULED);
  });
  EXPECT_EQ(r.out, "out_line=1 ruled=1\n");
  EXPECT_EQ(sandbox.read("prog.nas"), drawing({"  +--+                              |"}, false));
}

// Entries come 100 to a pool: the first and the 101st open one; closing the
// 101st releases its pool, and the next entry at that depth opens one again.
TEST(ColumnStack, EveryHundredthEntryOpensAPool) {
  Sandbox sandbox;
  RunResult r = sandbox.run_child([] {
    setup_canvas();
    std::memset(run_ctx.line_buf, 0, 12);  // records of no node
    std::string heads;
    for (int depth = 1; depth <= 101; ++depth) {
      box_push();
      if (run_ctx.box_top->flags & BoxEntry::POOL_HEAD) heads += std::to_string(depth) + " ";
    }
    box_pop();
    std::printf("heads=%slimit_is_top=%d ", heads.c_str(), run_ctx.box_limit == run_ctx.box_top);
    box_push();
    std::printf("again=%d\n", (run_ctx.box_top->flags & BoxEntry::POOL_HEAD) != 0);
  });
  EXPECT_EQ(r.out, "heads=1 101 limit_is_top=1 again=1\n");
}

// Columns opened beside one another take consecutive slots too: the 101st
// column of a chain opens a pool, and closing the chain releases it all.
TEST(ColumnStack, ChainOfColumnsAcrossPools) {
  Sandbox sandbox;
  RunResult r = sandbox.run_child([] {
    setup_canvas();
    std::memset(run_ctx.line_buf, 0, 12);
    box_push();
    run_ctx.box_top->flags |= BoxEntry::CHAINED;
    std::string heads = (run_ctx.box_top->flags & BoxEntry::POOL_HEAD) ? "1 " : "";
    for (int column = 2; column <= 150; ++column) {
      box_push_beside();
      if (run_ctx.box_top->flags & BoxEntry::POOL_HEAD) heads += std::to_string(column) + " ";
    }
    box_pop();
    std::printf("heads=%sat_root=%d\n", heads.c_str(),
                run_ctx.box_top == &box_root && run_ctx.box_limit == &box_root);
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
