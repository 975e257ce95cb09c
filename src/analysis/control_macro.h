// Control macros (-m): inside a structure, a statement that begins with a
// name and its parenthesised arguments, followed by a '{' or the start of a
// statement, is a loop of that name ('list_for_each_entry(p, h, m) { ... }').
// The statement's first tokens are followed as they are copied; the ')' that
// closes the arguments starts a watch on the next token, which decides.
#pragma once

#include <cstdint>

#include "analysis/analysis_state.h"
#include "analysis/syntax_graph.h"

namespace kelt {

// Starts looking for control macros.
void macro_start(Analysis& a);
// Statement text of n characters at text, in code, about to be copied.
void macro_note_text(Analysis& a, const char* text, int64_t n);
inline void macro_text(Analysis& a, const char* text, int64_t n) {
  // a line end, which comes alone, changes nothing
  if (a.macro.text_due && *text != '\n') macro_note_text(a, text, n);
}
// A ';': a new statement begins.
void macro_stmt_end(Analysis& a);
// The structure token n has been dispatched: a new statement begins, behind
// a case or default label once its colon has come.
void macro_structure_done(Analysis& a, const SynNode& n);
// Back to the start state, search off.
void macro_reset(Analysis& a);

// predicates of '(', ')' and ';' with -m: those of classic C, and the
// statement's parentheses followed
uint16_t count_paren_macro(Analysis& a, SynNode& node);
uint16_t test_paren_end_macro(Analysis& a, SynNode& node);
uint16_t test_stme_end_macro(Analysis& a, SynNode& node);

// post-action of macro_beg: writes the loop's label and arguments and goes
// on with macro_body, the loop body
uint16_t cont_macro(Analysis& a, SynNode& node);
// post-action of macro_body: the rest of the text and the token held back
uint16_t cont_macro_body(Analysis& a, SynNode& node);
// post-action of doloop_macro, a do loop's foot made by a macro: writes its
// name and arguments and ends the loop
uint16_t cont_do_macro(Analysis& a, SynNode& node);

}  // namespace kelt
