// Where the reading layout may break a line: before a blank, behind a comma,
// a semicolon or an operator that the next byte does not continue; never in
// a literal, in "->" or around a character literal.
#include "generate/line_breaker.h"

#include <gtest/gtest.h>

#include <string>

namespace kelt {
namespace {

struct BreakCase {
  const char* text;  // the bytes that fit, then the one that did not
  int64_t want;      // the length of the part before the break, 0: none
};

const BreakCase kBreaks[] = {
    {"a = bc", 3},             // before the last blank
    {"f(a,bc", 4},             // behind the comma
    {"x+yz", 2},               // behind the operator
    {"identifier", 0},         // no place inside a word
    {"p->field", 0},           // "->" stays whole, and so do the words around it
    {"a->f(b->cd", 5},         // behind the parenthesis of a call, where nothing else breaks
    {"f(a b(cd", 3},           // a blank goes first
    {"((x", 0},                // not between two parentheses
    {"a &&b", 4},              // behind "&&", not between its characters
    {"s = \"a b, c\"d", 3},    // the blanks and the comma of the literal are not places
    {"c == ' 'x", 4},          // nor the blank of a character literal
    {"x = \"\\\" y\"z", 3},    // an escaped quote does not end the literal
    {"\"one two three", 8},   // a literal wider than the line: at its last blank
    {"\"1-3,5-9,12", 9},        // or behind its last comma
};

TEST(LineBreaker, BreaksBetweenTokensOnly) {
  for (const BreakCase& c : kBreaks) {
    std::string text = c.text;
    int64_t n = static_cast<int64_t>(text.size()) - 1;
    EXPECT_EQ(last_break(text.data(), n, LiteralState{}), c.want) << c.text;
  }
}

// A line that goes on inside a literal: its state carries over, and the
// literal's closing quote ends it.
TEST(LineBreaker, TheLiteralStateGoesOnAcrossPieces) {
  const std::string first = "s = \"one";
  LiteralState open = state_after(first.data(), static_cast<int64_t>(first.size()), LiteralState{});
  EXPECT_TRUE(open.open);
  const std::string rest = " two\" x";
  EXPECT_EQ(last_break(rest.data(), static_cast<int64_t>(rest.size()) - 1, open), 5);
  EXPECT_EQ(last_break(rest.data(), 4, open), 0);
  EXPECT_FALSE(state_after(rest.data(), static_cast<int64_t>(rest.size()), open).open);
}

// A word wider than the room runs on to the next place to break; the
// widest piece between two places is the least room that keeps every word
// whole.
struct PieceCase {
  const char* text;
  int64_t from;  // where the room ended
  int64_t next;  // the next place at or behind it
  int64_t widest;
};

const PieceCase kPieces[] = {
    {"abcdefgh = 1;", 3, 8, 8},      // behind the word, before its blank
    {"a = bcdefgh;", 6, 12, 9},      // no place to its end: the line's end; the piece
                                     // holds the blank before it
    {"f(xyz,uvw)", 4, 6, 4},         // behind the comma ("xyz," is one piece)
    {"p->longfield", 2, 12, 12},     // "->" and the words around it are one
    {"s = \"a,b\"", 6, 7, 4},         // a literal breaks at its comma
    {"", 0, 0, 0},
};

TEST(LineBreaker, AWordWiderThanTheRoomRunsOnToTheNextPlace) {
  for (const PieceCase& c : kPieces) {
    int64_t n = static_cast<int64_t>(std::string(c.text).size());
    EXPECT_EQ(next_break(c.text, n, LiteralState{}, c.from), c.next) << c.text;
    EXPECT_EQ(widest_piece(c.text, n), c.widest) << c.text;
  }
}

}  // namespace
}  // namespace kelt
