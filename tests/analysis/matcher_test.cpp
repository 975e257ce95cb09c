// The pattern matcher on its own: which successor-list entry it finds at the
// cursor and where the match ends, for the program's list and for other
// lists given in turn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "analysis/analysis_run.h"
#include "analysis/analysis_state.h"
#include "analysis/matcher.h"
#include "analysis/syntax_graph.h"
#include "base/context.h"

namespace kelt::test {
namespace {

struct MatchCase {
  const char* text;
  NodeName node;
  int length;  // of the matched text
};

// Matches text against list on a run of its own.
class MatcherTest : public testing::Test {
 protected:
  // Makes text the line text, with the cursor at its start.
  char* use_line(const char* text) {
    char* line = run_.ctx.line_buf;
    std::strncpy(line, text, kLineBufSize - 1);
    run_.analysis->src_pos = line;
    return line;
  }

  void expect_match(SynNode* const* list, const MatchCase& c) {
    SCOPED_TRACE(c.text);
    Analysis& a = *run_.analysis;
    char* line = use_line(c.text);
    a.succ_list = list;
    syn_match(a);
    EXPECT_EQ(a.cur_node, &node(c.node));
    EXPECT_EQ(a.match_end - line, c.length);
    EXPECT_EQ(a.src_pos, line);
  }

 private:
  TestRun run_;
};

// Entries without a predicate: no handler runs, so no nesting is needed.
const MatchCase kProgramList[] = {
    {"if (a)\n", kKwIf, 2},
    {"iffy = 1;\n", kBlank, 0},  // "if" needs a delimiter behind it; nothing else begins so
    {"elsif x\n", kKwElsif, 5},
    {"else x\n", kKwElse, 4},
    {"/* c */\n", kCmtOpen, 2},
    {"\tx\n", kTab, 1},
    {" x\n", kBlank, 1},
    {"x\n", kBlank, 0},
};

TEST_F(MatcherTest, FindsTheFirstFittingEntryOfTheProgramList) {
  for (const MatchCase& c : kProgramList) expect_match(succ_list, c);
}

// A second list, used in turn with the program's list: every match is made
// against the list in force, never against the one used before.
SynNode* const kCaseList[] = {&node(kKwCase), &node(kKwElse), &node(kBlank), nullptr};

TEST_F(MatcherTest, EachListInTurnGivesItsOwnMatches) {
  for (int round = 0; round < 2; ++round) {
    expect_match(succ_list, {"if (a)\n", kKwIf, 2});
    expect_match(kCaseList, {"if (a)\n", kBlank, 0});
    expect_match(kCaseList, {"case 1:\n", kKwCase, 4});
    expect_match(succ_list, {"case 1:\n", kKwCase, 4});
    expect_match(kCaseList, {"elsif x\n", kBlank, 0});  // "else" needs a delimiter behind it
    expect_match(succ_list, {"elsif x\n", kKwElsif, 5});
  }
}

// 33 entries: more than the matcher indexes; the last one is still found,
// and it is the stand-in when nothing matches.
struct LongList {
  SynNode* entries[34] = {};
  LongList() {
    for (int i = 0; i < 32; ++i) entries[i] = &node(kKwFor);
    entries[32] = &node(kKwIf);
  }
};
const LongList kLongList;

TEST_F(MatcherTest, AListLongerThanTheIndexIsMatchedEntryByEntry) {
  expect_match(kLongList.entries, {"for (;;)\n", kKwFor, 3});
  expect_match(kLongList.entries, {"if (a)\n", kKwIf, 2});
  expect_match(kLongList.entries, {"x\n", kKwIf, 0});
  expect_match(kLongList.entries, {"ix\n", kKwIf, 1});
}

// What the matcher is sure of from the first character alone, on each list of
// the program: the last entry where no entry begins with it, the one entry
// that does when that entry is the character alone without a test; nothing
// where a longer pattern, a second entry, a predicate or an escape test could
// decide. A list of no program is matched entry by entry, without such tables.
struct SureCase {
  char c;
  const SynNode* node;  // null: not sure
};

TEST_F(MatcherTest, KnowsSomeNodesFromTheFirstCharacterAlone) {
  const SureCase program[] = {
      {'x', &node(kBlank)}, {'+', &node(kBlank)}, {'\n', &node(kBlank)},
      {' ', &node(kBlank)}, {'\t', &node(kTab)},  {'i', nullptr},
      {'e', nullptr},       {'{', nullptr},        {'=', nullptr},
      {':', nullptr},       {'\'', nullptr},
  };
  const SureCase directive[] = {
      {'x', &node(kBlank)}, {' ', nullptr}, {'\n', nullptr}, {'/', nullptr},
  };
  const SureCase skipped[] = {
      {'x', &node(kBlank)}, {'#', nullptr}, {'\t', &node(kTab)}, {':', nullptr}, {'"', nullptr},
  };
  auto expect = [](SynNode* const* list, const auto& table) {
    SynNode* const* sure = syn_sure_nodes(list);
    ASSERT_NE(sure, nullptr);
    for (const SureCase& c : table)
      EXPECT_EQ(sure[static_cast<unsigned char>(c.c)], c.node) << static_cast<int>(c.c);
  };
  expect(succ_list, program);
  expect(dir_list, directive);
  expect(skip_list, skipped);
  EXPECT_EQ(syn_sure_nodes(kCaseList), nullptr);
  EXPECT_EQ(syn_sure_nodes(kLongList.entries), nullptr);
}

// What the matcher is sure of at a text without running a predicate: the
// node the first character gives, or the last entry when no entry's pattern
// fits with its tests there; nothing where one fits, since its predicate or
// its own node would decide.
struct SureTextCase {
  const char* line;
  int at;               // offset of the text in the line
  const SynNode* node;  // null: not sure
};

TEST_F(MatcherTest, IsSureOfATextWhereNoPatternFits) {
  const SureTextCase program[] = {
      {"int x;", 0, &node(kBlank)},    // "if" does not stand there
      {"iffy = 1;", 0, &node(kBlank)},  // "if" needs a delimiter behind it
      {"if (a)", 0, nullptr},
      {"a if", 2, nullptr},
      {"xif", 1, &node(kBlank)},       // "if" needs a delimiter before it
      {"else x", 0, nullptr},
      {"elsewhere", 0, &node(kBlank)},
      {"x / 2", 2, &node(kBlank)},     // no "/*"
      {"x /* c", 2, nullptr},
      {"= 1", 0, nullptr},             // '=' fits; its predicate decides
      {"'a'", 0, nullptr},
      {"\\'a'", 1, &node(kBlank)},    // the quote behind the escape character
      {"x", 0, &node(kBlank)},
      {"\tx", 0, &node(kTab)},
  };
  const SureTextCase directive[] = {
      {"x y", 0, &node(kBlank)},
      {" y", 0, nullptr},
      {"/* c", 0, nullptr},
      {"/ 2", 0, &node(kBlank)},
  };
  auto expect = [this](SynNode* const* list, const auto& table) {
    for (const SureTextCase& c : table) {
      char* line = use_line(c.line);
      EXPECT_EQ(syn_sure_match(list, line, line + c.at), c.node) << c.line;
    }
  };
  expect(succ_list, program);
  expect(dir_list, directive);
  char* line = use_line("x");
  EXPECT_EQ(syn_sure_match(kLongList.entries, line, line), nullptr);
}

// Whether the matcher can ever be sure at a text that begins with a
// character: always where the character alone tells, never where an entry
// of that one character without a test fits at every such text.
TEST_F(MatcherTest, KnowsWhereItCanNeverBeSure) {
  struct PossibleCase {
    char c;
    bool possible;
  };
  const PossibleCase program[] = {
      {'x', true},  {'i', true},  {'/', true},  {'\'', true}, {'\t', true}, {' ', true},
      {'=', false}, {'(', false}, {';', false}, {'{', false},
  };
  for (const PossibleCase& c : program)
    EXPECT_EQ(syn_sure_possible(succ_list, c.c), c.possible) << c.c;
  EXPECT_FALSE(syn_sure_possible(dir_list, '\n'));
  EXPECT_FALSE(syn_sure_possible(dir_list, ' '));  // the blank of a directive's end
  EXPECT_TRUE(syn_sure_possible(dir_list, 'x'));
  EXPECT_FALSE(syn_sure_possible(kLongList.entries, 'x'));
}

}  // namespace
}  // namespace kelt::test
