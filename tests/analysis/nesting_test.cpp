// The pools of the nesting stack: allocated when the nesting crosses a pool
// boundary, released when the entry that caused the allocation leaves.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "workfile/workfile.h"
#include "analysis/analyse.h"
#include "analysis/analysis_state.h"
#include "analysis/nesting.h"
#include "analysis/syntax_graph.h"
#include "base/failure.h"
#include "e2e/harness.h"
#include "base/context.h"

namespace kelt::test {
namespace {

RunCtx& ctx = run_ctx;

void open_workfile(Analysis& a) {
  if (ctx_init() != 0) std::_Exit(101);
  legacy_workfile().handle = ::open("prog.wrk", O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (legacy_workfile().handle < 0) std::_Exit(102);
  a.nest_root.pool_limit = &a.nest_root;
  ctx.nest_top = &a.nest_root;
  a.nest_limit = &a.nest_root;
  ctx.cur_node = &node(kBlockBeg);
}

void say(const char* fact, bool holds) { std::printf("%s: %s\n", fact, holds ? "yes" : "no"); }

TEST(NestingPools, AHundredEntriesShareAPool) {
  Sandbox box;
  RunResult r = box.run_child([] {
    auto state = std::make_unique<Analysis>();
    Analysis& a = *state;
    open_workfile(a);
    nest_push(a);
    NestEntry* first = ctx.nest_top;
    say("first entry heads a pool", first->marks & NestEntry::POOL_HEAD);
    bool same_pool = true;
    for (int i = 1; i < kNestPoolSize; ++i) {
      nest_push(a);
      same_pool = same_pool && ctx.nest_top == first + i && ctx.nest_top->marks == 0;
    }
    say("entries 2 to 100 follow in it", same_pool);
    say("the limit is its last slot", a.nest_limit == first + kNestPoolSize - 1);
    nest_push(a);
    NestEntry* second = ctx.nest_top;
    say("entry 101 heads a new pool", second->marks & NestEntry::POOL_HEAD);
    say("the limit moves to that pool", a.nest_limit == second + kNestPoolSize - 1);
    nest_pop(a);
    say("popping it leaves the limit on entry 100", a.nest_limit == first + kNestPoolSize - 1 &&
                                                        ctx.nest_top == a.nest_limit);
    nest_push(a);
    say("the next push allocates again", ctx.nest_top->marks & NestEntry::POOL_HEAD);
    nest_pop(a);
    for (int i = 0; i < kNestPoolSize; ++i) nest_pop(a);
    say("back on the root", ctx.nest_top == &a.nest_root && a.nest_limit == &a.nest_root);
  });
  EXPECT_EQ(r.out,
            "first entry heads a pool: yes\n"
            "entries 2 to 100 follow in it: yes\n"
            "the limit is its last slot: yes\n"
            "entry 101 heads a new pool: yes\n"
            "the limit moves to that pool: yes\n"
            "popping it leaves the limit on entry 100: yes\n"
            "the next push allocates again: yes\n"
            "back on the root: yes\n");
  EXPECT_EQ(r.exit_code, 0);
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
  RunResult r = box.run_child([] {
    auto state = std::make_unique<Analysis>();
    open_workfile(*state);
    ctx.src_file = std::fopen("prog.c", "r");
    // no more heap from here on: the first pool cannot be had
    struct rlimit none = {0, 0};
    ::setrlimit(RLIMIT_DATA, &none);
    for (;;) {
      void* p = std::malloc(4000);
      asm volatile("" : : "r"(p) : "memory");  // keeps the call in an optimised build
      if (p == nullptr) break;
    }
    try {
      src_analyse(*state);
    } catch (const RunFailure& failure) {
      std::printf("run_status %d\n", ctx.run_status);
      std::fflush(stdout);
      std::_Exit(failure.exit_code);
    }
  });
  EXPECT_EQ(r.out, "'malloc' error 12\nrun_status 2\n");
  EXPECT_EQ(r.exit_code, 255);
}

}  // namespace
}  // namespace kelt::test
