// Where the reading layout breaks a line that is wider than its box: before
// a blank, or after an operator or a comma (else behind a call's opening
// parenthesis); never inside an identifier, a
// number, an operator of more characters, or a string literal that ends on
// the line. The text
// placement of the picture breaks its lines here, and the measuring pass
// counts on it.
#pragma once

#include <cstdint>

namespace kelt {

// The string literal state of a line: whether a '"' is open.
struct LiteralState {
  bool open = false;
  bool escaped = false;  // a backslash in the literal came last
};

// The last place in the n bytes at text, after the first, before which the
// line may break, given the state at text; where there is none, the last
// place behind a call's opening parenthesis, else the last blank inside a
// literal or comma of it (a literal wider than the line keeps its words and
// numbers whole); 0 when there is neither. Byte n, the one that did not fit, must
// be readable.
int64_t last_break(const char* text, int64_t n, LiteralState state);
// The state behind the n bytes at text, given the one before them.
LiteralState state_after(const char* text, int64_t n, LiteralState state);
// The first place at or behind from in the n bytes at text before which the
// line may break, given the state at text; n when there is none. A line
// with no place to break inside its room goes on to this one rather than
// cut a word.
int64_t next_break(const char* text, int64_t n, LiteralState state, int64_t from);
// The display width of the widest piece of the n bytes at text between two
// places to break: the least room in which the line keeps every word whole.
int64_t widest_piece(const char* text, int64_t n);

}  // namespace kelt
