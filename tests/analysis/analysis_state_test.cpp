// The analysis' state and the constant graph: a modern run changes its own
// state only, so a classic run behind it in the same process starts from the
// graph and the handlers a fresh process has.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "analysis/analysis_run.h"
#include "analysis/analysis_state.h"
#include "analysis/handlers.h"
#include "analysis/syntax_graph.h"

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

TEST(AnalysisState, AModernRunLeavesTheGraphAsItWas) {
  const std::array<SynNode, kNodeCount> before = std::to_array(syn_nodes);
  TestRun modern_run;
  Analysis& modern = *modern_run.analysis;
  syn_use_modern(modern);
  ASSERT_EQ(analyse_in(modern_run, kSource).status, 0);
  bool same = true;
  for (int i = 0; i < kNodeCount; ++i) same = same && same_node(before[i], syn_nodes[i]);
  EXPECT_TRUE(same) << "every node as it was";
  EXPECT_NE(modern.redirect[kRbrace], nullptr) << "the run left a redirect in its state";
  TestRun fresh_run;
  const Analysis& fresh = *fresh_run.analysis;
  const SynNode& rbrace = node(kRbrace);
  EXPECT_EQ(handler_of(modern, rbrace), test_brace_end_modern)
      << "modern handlers for the modern state";
  EXPECT_EQ(handler_of(fresh, rbrace), test_brace_end) << "classic handlers for a fresh state";
  const SynNode& close = node(kCmtClose);
  EXPECT_TRUE(!(match_flags_of(modern, close) & kBounded) &&
              (match_flags_of(fresh, close) & kBounded))
      << "a bounded comment end only for a fresh state";
}

// Two sources analysed one after another in one process, in either order,
// each on a run of its own: each gives the workfile it gives alone.
TEST(AnalysisState, SourcesAnalysedInTurnGiveTheirOwnWorkfiles) {
  const std::string second =
      "int g(int b)\n"
      "{\n"
      "  if (b) {\n"
      "    /* open */\n"
      "    while (b) b--;\n"
      "  } else\n"
      "    b = 1;\n"
      "#if 0\n"
      "  for (;;) {\n"
      "#endif\n"
      "  return b;\n"
      "}\n";
  for (bool use_modern : {false, true}) {
    SCOPED_TRACE(use_modern ? "modern" : "classic");
    const auto setup = [use_modern](Analysis& a) {
      if (use_modern) syn_use_modern(a);
    };
    const std::string alone_first = analyse_source(kSource, setup).bytes;
    const std::string alone_second = analyse_source(second, setup).bytes;
    ASSERT_NE(alone_first, alone_second);
    EXPECT_EQ(analyse_source(kSource, setup).bytes, alone_first);
    EXPECT_EQ(analyse_source(second, setup).bytes, alone_second);
    EXPECT_EQ(analyse_source(second, setup).bytes, alone_second);
    EXPECT_EQ(analyse_source(kSource, setup).bytes, alone_first);
  }
}

}  // namespace
}  // namespace kelt::test
