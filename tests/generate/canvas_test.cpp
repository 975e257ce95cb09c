// The canvas and the column stack below the record dispatch: positioned
// writes, the order of rule and text, and the pools of the column stack.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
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

// In this process: a generation of one page of 40 columns (-x) with the
// outermost box innermost and the sandbox's prog.nas open as the output.
// The lines that wait go out when it ends.
struct CanvasRun {
  explicit CanvasRun(const Sandbox& sandbox) {
    const unsigned char root[12] = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0};
    std::memcpy(local.run.ctx.line_buf, root, sizeof root);
    gen_setup(g);
    g.stack.top = &g.stack.root;
    g.stack.limit = &g.stack.root;
    std::string name = sandbox.path("prog.nas");
    local.run.ctx.nas_handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  CanvasRun(const CanvasRun&) = delete;
  CanvasRun& operator=(const CanvasRun&) = delete;
  ~CanvasRun() {
    generation.reset();
    ::close(local.run.ctx.nas_handle);
    local.run.ctx.nas_handle = -1;
  }

  LocalRun local{40};
  std::unique_ptr<Generation> generation = std::make_unique<Generation>(local.run);
  Generation& g = *generation;
};

TEST(Canvas, SegmentThatEndsBeforeItBeginsWritesNothing) {
  Sandbox sandbox;
  {
    CanvasRun c(sandbox);
    Generation& g = c.g;
    g.stack.root.max_line = 5;  // line 1 exists across the box: only the segment goes out
    copy_frame(g.canvas);
    set_segment(g.canvas, 10);
    end_segment(g.canvas, 5);
    put_line(g);
    EXPECT_EQ(g.canvas.out_line, 1);
  }
  EXPECT_EQ(sandbox.read("prog.nas"), "");
}

// Line 120000001 of 40 bytes starts beyond 4 GiB; only its segment is
// written, so the file stays sparse.
TEST(Canvas, LinesBeyondFourGibibytesGoToTheirOffset) {
  Sandbox sandbox;
  {
    CanvasRun c(sandbox);
    Generation& g = c.g;
    g.stack.root.max_line = 200000000;
    g.canvas.out_line = 120000000;
    copy_frame(g.canvas);
    std::memcpy(g.canvas.work_line + 10, "HELLO", 5);
    set_segment(g.canvas, 10);
    end_segment(g.canvas, 15);
    put_line(g);
  }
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
  {
    CanvasRun c(sandbox);
    Generation& g = c.g;
    g.stack.root.width = 3;
    set_text_area(g.run.settings, g.stack.root);
    g.stack.root.flags = BoxEntry::RULE_DUE;
    put_text_box(g, "abc", 3);
    EXPECT_EQ(g.canvas.out_line, 1);
    EXPECT_TRUE(g.stack.root.flags & BoxEntry::RULED);
  }
  EXPECT_EQ(sandbox.read("prog.nas"), drawing({"  +--+                              |"}, false));
}

// Entries come 100 to a pool: the first and the 101st open one; closing the
// 101st releases its pool, and the next entry at that depth opens one again.
TEST(ColumnStack, EveryHundredthEntryOpensAPool) {
  Sandbox sandbox;
  CanvasRun c(sandbox);
  Generation& g = c.g;
  std::memset(g.run.ctx.line_buf, 0, 12);  // records of no node
  std::string heads;
  for (int depth = 1; depth <= 101; ++depth) {
    box_push(g);
    if (g.stack.top->flags & BoxEntry::POOL_HEAD) heads += std::to_string(depth) + " ";
  }
  box_pop(g);
  EXPECT_EQ(heads, "1 101 ");
  EXPECT_EQ(g.stack.limit, g.stack.top);
  box_push(g);
  EXPECT_TRUE(g.stack.top->flags & BoxEntry::POOL_HEAD);
}

// Columns opened beside one another take consecutive slots too: the 101st
// column of a chain opens a pool, and closing the chain releases it all.
TEST(ColumnStack, ChainOfColumnsAcrossPools) {
  Sandbox sandbox;
  CanvasRun c(sandbox);
  Generation& g = c.g;
  std::memset(g.run.ctx.line_buf, 0, 12);
  box_push(g);
  g.stack.top->flags |= BoxEntry::CHAINED;
  std::string heads = (g.stack.top->flags & BoxEntry::POOL_HEAD) ? "1 " : "";
  for (int column = 2; column <= 150; ++column) {
    box_push_beside(g);
    if (g.stack.top->flags & BoxEntry::POOL_HEAD) heads += std::to_string(column) + " ";
  }
  box_pop(g);
  EXPECT_EQ(heads, "1 101 ");
  EXPECT_EQ(g.stack.top, &g.stack.root);
  EXPECT_EQ(g.stack.limit, &g.stack.root);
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
