// The analysis' state and the constant graph: a modern run changes its own
// state only, so a classic run behind it in the same process starts from the
// graph and the handlers a fresh process has.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "workfile/workfile.h"
#include "analysis/analyse.h"
#include "analysis/analysis_state.h"
#include "analysis/handlers.h"
#include "analysis/syntax_graph.h"
#include "e2e/harness.h"
#include "base/context.h"

namespace kelt::test {
namespace {

// Braces, conditions, a do loop, an else watch that holds a token back, a
// control macro and a comment: every redirect and every modern handler runs.
constexpr const char* kSource =
    "void f(int a)\n"
    "{\n"
    "  if (a) x = 1;\n"
    "  y = 2;\n"
    "  while (a) { a--; }\n"
    "  do { a++; } while (a < 3);\n"
    "  switch (a) { case 1: break; default: a = 0; }\n"
    "  list_for_each(p, h) { k(p); }\n"
    "  /* a comment */\n"
    "}\n";

bool same_node(const SynNode& a, const SynNode& b) {
  return a.group == b.group && a.kind == b.kind && a.id == b.id &&
         a.match_flags == b.match_flags && a.act_flags == b.act_flags &&
         std::strcmp(a.text, b.text) == 0 && a.target == b.target && a.handler == b.handler;
}

void say(const char* fact, bool holds) { std::printf("%s: %s\n", fact, holds ? "yes" : "no"); }

TEST(AnalysisState, AModernRunLeavesTheGraphAsItWas) {
  Sandbox box;
  box.write("prog.c", kSource);
  RunResult r = box.run_child([] {
    const std::array<SynNode, kNodeCount> before = std::to_array(syn_nodes);
    if (ctx_init() != 0) std::_Exit(101);
    run_ctx.src_file = std::fopen("prog.c", "r");
    legacy_workfile().handle = ::open("prog.wrk", O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (run_ctx.src_file == nullptr || legacy_workfile().handle < 0) std::_Exit(102);
    auto modern = std::make_unique<Analysis>();
    syn_use_modern(*modern);
    src_analyse(*modern);
    bool same = true;
    for (int i = 0; i < kNodeCount; ++i) same = same && same_node(before[i], syn_nodes[i]);
    say("every node as it was", same);
    say("the run left a redirect in its state", modern->redirect[kRbrace] != nullptr);
    auto fresh = std::make_unique<Analysis>();
    const SynNode& rbrace = node(kRbrace);
    say("modern handlers for the modern state",
        handler_of(*modern, rbrace) == test_brace_end_modern);
    say("classic handlers for a fresh state", handler_of(*fresh, rbrace) == test_brace_end);
    const SynNode& close = node(kCmtClose);
    say("a bounded comment end only for a fresh state",
        !(match_flags_of(*modern, close) & kBounded) && (match_flags_of(*fresh, close) & kBounded));
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_EQ(r.out,
            "every node as it was: yes\n"
            "the run left a redirect in its state: yes\n"
            "modern handlers for the modern state: yes\n"
            "classic handlers for a fresh state: yes\n"
            "a bounded comment end only for a fresh state: yes\n");
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
}  // namespace kelt::test
