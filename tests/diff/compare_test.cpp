// The tree comparison on its own: trees read from small pictures written
// here in the shape of the SVG writer's (box groups, headers, text lines).
#include "diff/compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diff/box_tree.h"

namespace kelt {
namespace {

std::string text_line(int line, const std::string& s) {
  std::string n = std::to_string(line);
  return "<text x=\"30\" y=\"" + std::to_string(20 * line) + "\" textLength=\"80\" data-line=\"" + n +
         "\" data-end=\"" + n + "\">" + s + "</text>";
}

std::string texts(int line, const std::vector<std::string>& lines) {
  std::string g = "<g class=\"nsd-text\">";
  for (const std::string& s : lines) g += text_line(line++, s);
  return g + "</g>";
}

std::string header(int line, const char* label, const std::string& cond) {
  return "<g class=\"nsd-header\"><line x1=\"20\" y1=\"8\" x2=\"600\" y2=\"8\"/>" +
         std::string("<text class=\"nsd-label\" x=\"30\" y=\"20\" textLength=\"40\">") + label +
         "</text>" + text_line(line, cond) + "</g>";
}

std::string block(const std::string& inside) { return "<g class=\"nsd-block\">" + inside + "</g>"; }

std::string loop(int line, const std::string& cond, const std::string& body) {
  return "<g class=\"nsd-loop\" data-line=\"" + std::to_string(line) + "\">" +
         header(line, "while", cond) + block(body) + "</g>";
}

std::string if_of(int line, const std::string& cond, const std::string& then,
                  const std::string& otherwise) {
  return "<g class=\"nsd-if\" data-line=\"" + std::to_string(line) + "\">" + header(line, "if", cond) +
         block(then) + block(otherwise) + "</g>";
}

BoxTree tree(const std::string& body) {
  return read_box_tree("<svg><title>t</title>" + texts(1, {"int f(void)"}) + block(body) + "</svg>");
}

BoxCounts counts(const std::string& before, const std::string& after) {
  return compare_trees(tree(before), tree(after)).counts;
}

std::string counted(const BoxCounts& c) {
  return std::to_string(c.changed) + " changed, " + std::to_string(c.added) + " added, " +
         std::to_string(c.removed) + " removed, " + std::to_string(c.moved) + " moved";
}

// n statement lines; every every-th of them (from the first) told apart by mark
std::vector<std::string> statements(int n, int every, const std::string& mark) {
  std::vector<std::string> lines;
  for (int k = 0; k < n; ++k)
    lines.push_back("value_" + std::to_string(k) + " = next(" + std::to_string(k) +
                    (every > 0 && k % every == 0 ? mark : "") + ");");
  return lines;
}

TEST(Compare, ReadsTheBoxesOfAPicture) {
  // texts are held as the picture has them, escaped
  BoxTree t = tree(texts(3, {"a = 1;"}) + loop(4, "(a &lt; 9)", texts(5, {"a++;"})));
  ASSERT_EQ(t.boxes.size(), 5u);  // root, header line, a = 1, the loop, a++
  EXPECT_EQ(t.boxes[3].kind, TreeBoxKind::kLoop);
  EXPECT_EQ(t.boxes[3].text, "while (a &lt; 9)");
  EXPECT_EQ(t.boxes[4].parent, 3);
  EXPECT_EQ(t.boxes[4].line, 5);
}

TEST(Compare, ALongListIsCutAtItsAnchorsAndOnlyItsChangesMarked) {
  // 3,000 lines with the first and the last changed pass the weighed bound
  std::vector<std::string> before = statements(3000, 0, ""), after = statements(3000, 50, " + 1");
  ASSERT_GT(int64_t{3000} * 3000, kMaxPairs);
  EXPECT_EQ(counted(counts(texts(3, before), texts(3, after))), "60 changed, 0 added, 0 removed, 0 moved");
}

TEST(Compare, AListWithoutAnchorsIsRemovedAndAddedWholeItsMovesFound) {
  std::vector<std::string> same(2100, "x;"), before = same, after = same;
  before.insert(before.begin(), "p;");
  after.push_back("q;");
  EXPECT_EQ(counted(counts(texts(3, before), texts(3, after))),
            "0 changed, 1 added, 1 removed, 2100 moved");
}

TEST(Compare, TheColumnsOfAnIfStayPaired) {
  std::string before = if_of(3, "(c)", texts(4, {"a;"}), texts(6, {"b;"}));
  std::string after = if_of(3, "(c)", texts(4, {"b;"}), texts(6, {"a;"}));
  EXPECT_EQ(counted(counts(before, after)), "0 changed, 0 added, 0 removed, 2 moved");
}

TEST(Compare, AStructureMovedWithItsHeaderHasItsInsidesCompared) {
  std::string before = loop(3, "(c)", texts(4, {"a;", "b;"})) + texts(6, {"z;"});
  std::string after = texts(3, {"z;"}) + loop(4, "(c)", texts(5, {"a;", "exit_now(c);"}));
  EXPECT_EQ(counted(counts(before, after)), "0 changed, 1 added, 1 removed, 1 moved");
}

// A structure wrapped in a new one, or taken out of one that goes, moved:
// only the new or gone structure is added or removed.
struct WrapCase {
  const char* what;
  std::string before, after;
  const char* counted;
};

TEST(Compare, WhatANewStructureWrapsOrAGoneOneHeldMoved) {
  std::string bare = if_of(3, "(n)", texts(4, {"n++;"}), "") + texts(5, {"return n;"});
  std::string wrapped =
      loop(3, "(n > 3)", if_of(4, "(n)", texts(5, {"n++;"}), "")) + texts(6, {"return n;"});
  std::string wrapped_with_else =
      loop(3, "(n > 3)", if_of(4, "(n)", texts(5, {"n++;"}), texts(7, {"n--;"}))) +
      texts(8, {"return n;"});
  const WrapCase cases[] = {
      // the if and its statement moved whole into the new loop
      {"wrapped", bare, wrapped, "0 changed, 1 added, 0 removed, 2 moved"},
      // the loop gone, what it held moved out of it
      {"unwrapped", wrapped, bare, "0 changed, 0 added, 1 removed, 2 moved"},
      // the if moved by its header, its new else statement added with the loop
      {"wrapped and changed", bare, wrapped_with_else, "0 changed, 2 added, 0 removed, 1 moved"},
      // a statement moved into a new loop beside it
      {"statement into a new loop", texts(3, {"a = 1;", "b = 2;"}),
       texts(3, {"a = 1;"}) + loop(4, "(a)", texts(5, {"b = 2;"})),
       "0 changed, 1 added, 0 removed, 1 moved"},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(counted(counts(c.before, c.after)), c.counted);
  }
}

TEST(Compare, ASimilarTextIsChangedADifferentOneReplaced) {
  EXPECT_EQ(counted(counts(texts(3, {"count = count + 1;"}), texts(3, {"count = count + 2;"}))),
            "1 changed, 0 added, 0 removed, 0 moved");
  EXPECT_EQ(counted(counts(texts(3, {"x = 1;"}), texts(3, {"release_lock(&q);"}))),
            "0 changed, 1 added, 1 removed, 0 moved");
}

TEST(Compare, AnAddedStructureCountsWithItsBoxes) {
  std::string after = texts(3, {"a;"}) + if_of(4, "(c)", texts(5, {"b;", "d;"}), "");
  EXPECT_EQ(counted(counts(texts(3, {"a;"}), after)), "0 changed, 3 added, 0 removed, 0 moved");
}

TEST(Compare, OnlyTheOutermostBoxOfAnAddedSubtreeIsMarked) {
  BoxTree before = tree(texts(3, {"a;"}));
  BoxTree after = tree(texts(3, {"a;"}) + loop(4, "(c)", texts(5, {"b;"})));
  Comparison c = compare_trees(before, after);
  std::vector<Mark> expected(after.boxes.size(), Mark::kSame);
  expected[3] = Mark::kAdded;  // the loop; its line b; stays unmarked inside it
  EXPECT_EQ(c.after, expected);
}

}  // namespace
}  // namespace kelt
