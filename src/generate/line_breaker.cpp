#include "generate/line_breaker.h"

#include <algorithm>
#include <cstring>

#include "base/display_width.h"

namespace kelt {
namespace {

bool is_operator(char c) { return c != '\0' && std::strchr("+-*/%&|^=<>!?:~", c) != nullptr; }

void step(LiteralState& s, char c) {
  if (!s.open) {
    s.open = c == '"';
  } else if (s.escaped) {
    s.escaped = false;
  } else {
    s.escaped = c == '\\';
    s.open = c != '"' && c != '\n';
  }
}

// A break before text[i], outside a literal: before a blank, or behind a
// comma, semicolon or operator that the next byte does not continue. A
// character literal (' ', ',') is never broken around.
bool breaks_before(const char* text, int64_t i) {
  char before = text[i - 1];
  char at = text[i];
  if (before == '\'' || at == '\'') return false;
  if (at == ' ') return true;
  if (before == ',' || before == ';') return true;
  bool arrow = before == '>' && i >= 2 && text[i - 2] == '-';
  return is_operator(before) && !is_operator(at) && !arrow;
}

// Behind the parenthesis that opens a call's arguments: a place where a
// line has no other.
bool breaks_in_call(const char* text, int64_t i) {
  return text[i - 1] == '(' && i >= 2 && text[i - 2] != '(' && text[i] != ')';
}

}  // namespace

// Whether the line may break before text[i], given the state behind
// text[i - 1]: the places of last_break of every kind.
bool any_break(const char* text, int64_t i, const LiteralState& state) {
  if (!state.open) return breaks_before(text, i) || breaks_in_call(text, i);
  return text[i] == ' ' || text[i - 1] == ',';
}

int64_t last_break(const char* text, int64_t n, LiteralState state) {
  int64_t found = 0;
  int64_t in_call = 0;
  int64_t in_literal = 0;  // a literal wider than the line breaks at a blank or behind a comma of its own
  for (int64_t i = 1; i <= n; ++i) {
    step(state, text[i - 1]);
    if (!state.open && breaks_before(text, i)) found = i;
    if (!state.open && breaks_in_call(text, i)) in_call = i;
    if (state.open && (text[i] == ' ' || text[i - 1] == ',')) in_literal = i;
  }
  if (found > 0) return found;
  return in_call > 0 ? in_call : in_literal;
}

LiteralState state_after(const char* text, int64_t n, LiteralState state) {
  for (int64_t i = 0; i < n; ++i) step(state, text[i]);
  return state;
}

int64_t next_break(const char* text, int64_t n, LiteralState state, int64_t from) {
  for (int64_t i = 1; i < n; ++i) {
    step(state, text[i - 1]);
    if (i >= from && any_break(text, i, state)) return i;
  }
  return n;
}

int64_t widest_piece(const char* text, int64_t n) {
  LiteralState state;
  int64_t widest = 0;
  for (int64_t from = 0; from < n;) {
    int64_t to = next_break(text + from, n - from, state, 1);
    widest = std::max(widest, display_width(text + from, to));
    state = state_after(text + from, to, state);
    from += to;
  }
  return widest;
}

}  // namespace kelt
