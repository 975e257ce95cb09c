// The analysis' state and the constant graph: a modern run changes its own
// state only, so a classic run behind it in the same process starts from the
// graph and the handlers a fresh process has.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/analysis_run.h"
#include "analysis/analysis_state.h"
#include "analysis/handlers.h"
#include "analysis/syntax_graph.h"
#include "e2e/harness.h"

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

// A brace left open in classic C, skipped with -m: one source whose
// workfile differs from kSource's in either mode.
constexpr const char* kSecond =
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

struct Analysed {
  const char* source;
  bool modern;
};

std::string workfile_of(const Analysed& s) {
  return analyse_source(s.source, [&s](Analysis& a) {
           if (s.modern) syn_use_modern(a);
         }).bytes;
}

// The workfile of s analysed in a process of its own.
std::string alone(const Analysed& s) {
  Sandbox box;
  RunResult r = box.run_child([&s] {
    std::string bytes = workfile_of(s);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_EQ(r.exit_code, 0);
  return r.out;
}

// Two sources analysed one after another in one process, in either order,
// each on a run of its own, classic or modern: each gives the workfile it
// gives alone.
TEST(AnalysisState, SourcesAnalysedInTurnGiveTheirOwnWorkfiles) {
  const Analysed kRuns[] = {{kSource, false}, {kSecond, false}, {kSource, true}, {kSecond, true}};
  std::string by_itself[std::size(kRuns)];
  for (size_t i = 0; i < std::size(kRuns); ++i) by_itself[i] = alone(kRuns[i]);
  ASSERT_NE(by_itself[0], by_itself[1]);
  ASSERT_NE(by_itself[0], by_itself[2]);
  ASSERT_NE(by_itself[1], by_itself[3]);
  for (size_t i = 0; i < std::size(kRuns); ++i) {
    for (size_t j = 0; j < std::size(kRuns); ++j) {
      if (i == j) continue;
      SCOPED_TRACE(testing::Message() << "run " << i << ", then run " << j);
      EXPECT_EQ(workfile_of(kRuns[i]), by_itself[i]);
      EXPECT_EQ(workfile_of(kRuns[j]), by_itself[j]);
    }
  }
}

}  // namespace
}  // namespace kelt::test
