// Where the reading layout breaks a line that is wider than its box: before
// a blank, or after an operator or a comma; never inside an identifier, a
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
// blank inside a literal (a literal wider than the line keeps its words
// whole); 0 when there is neither. Byte n, the one that did not fit, must
// be readable.
int64_t last_break(const char* text, int64_t n, LiteralState state);
// The state behind the n bytes at text, given the one before them.
LiteralState state_after(const char* text, int64_t n, LiteralState state);

}  // namespace kelt
