// The pools of the nesting stack: allocated when the nesting crosses a pool
// boundary, released when the entry that caused the allocation leaves. A
// process without heap to spare is a child of its own.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "workfile/workfile.h"
#include "analysis/analyse.h"
#include "analysis/analysis_run.h"
#include "analysis/analysis_state.h"
#include "analysis/nesting.h"
#include "analysis/syntax_graph.h"
#include "base/failure.h"
#include "e2e/harness.h"
#include "base/context.h"

namespace kelt::test {
namespace {

// A run whose workfile is prog.wrk of box, its nesting stack on the root
// and a block's node current.
void start_nesting(TestRun& t, const Sandbox& box) {
  t.files->workfile.handle = ::open(box.path("prog.wrk").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(t.files->workfile.handle, 0);
  Analysis& a = *t.analysis;
  a.nest_root.pool_limit = &a.nest_root;
  a.nest_top = &a.nest_root;
  a.nest_limit = &a.nest_root;
  a.cur_node = &node(kBlockBeg);
}

TEST(NestingPools, AHundredEntriesShareAPool) {
  Sandbox box;
  TestRun t;
  start_nesting(t, box);
  Analysis& a = *t.analysis;
  nest_push(a);
  NestEntry* first = a.nest_top;
  EXPECT_TRUE(first->marks & NestEntry::POOL_HEAD) << "the first entry heads a pool";
  bool same_pool = true;
  for (int i = 1; i < kNestPoolSize; ++i) {
    nest_push(a);
    same_pool = same_pool && a.nest_top == first + i && a.nest_top->marks == 0;
  }
  EXPECT_TRUE(same_pool) << "entries 2 to 100 follow in it";
  EXPECT_EQ(a.nest_limit, first + kNestPoolSize - 1) << "the limit is its last slot";
  nest_push(a);
  NestEntry* second = a.nest_top;
  EXPECT_TRUE(second->marks & NestEntry::POOL_HEAD) << "entry 101 heads a new pool";
  EXPECT_EQ(a.nest_limit, second + kNestPoolSize - 1) << "the limit moves to that pool";
  nest_pop(a);
  EXPECT_EQ(a.nest_limit, first + kNestPoolSize - 1) << "popping it leaves the limit on entry 100";
  EXPECT_EQ(a.nest_top, a.nest_limit);
  nest_push(a);
  EXPECT_TRUE(a.nest_top->marks & NestEntry::POOL_HEAD) << "the next push allocates again";
  nest_pop(a);
  for (int i = 0; i < kNestPoolSize; ++i) nest_pop(a);
  EXPECT_EQ(a.nest_top, &a.nest_root) << "back on the root";
  EXPECT_EQ(a.nest_limit, &a.nest_root);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif

TEST(NestingPools, NoMemoryForAPoolEndsTheProcess) {
  if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator ignores the data limit";
  Sandbox box;
  box.write("prog.c", "{ x; }\n");
  RunResult r = box.run_child([&box] {
    TestRun t;
    start_nesting(t, box);
    t.ctx.src_file = std::fopen("prog.c", "r");
    // no more heap from here on: the first pool cannot be had
    struct rlimit none = {0, 0};
    ::setrlimit(RLIMIT_DATA, &none);
    for (;;) {
      void* p = std::malloc(4000);
      asm volatile("" : : "r"(p) : "memory");  // keeps the call in an optimised build
      if (p == nullptr) break;
    }
    try {
      src_analyse(*t.analysis);
    } catch (const RunFailure& failure) {
      std::printf("run_status %d\n", t.ctx.run_status);
      std::fflush(stdout);
      std::_Exit(failure.exit_code);
    }
  });
  EXPECT_EQ(r.out, "'malloc' error 12\nrun_status 2\n");
  EXPECT_EQ(r.exit_code, 255);
}

}  // namespace
}  // namespace kelt::test
