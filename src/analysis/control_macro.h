// Control macros (-m): inside a structure, a statement that begins with a
// name and its parenthesised arguments, followed by a '{' or the start of a
// statement, is a loop of that name ('list_for_each_entry(p, h, m) { ... }').
// The statement's first tokens are followed as they are copied; the ')' that
// closes the arguments starts a watch on the next token, which decides.
#pragma once

#include <cstdint>

#include "analysis/syntax_graph.h"

namespace kelt {

// True while control macros are looked for (with -m), and while the
// statement's text has to be looked at for them.
extern bool macro_on;
extern bool macro_text_due;

// Starts looking for control macros.
void macro_start();
// Statement text of n characters at text, in code, about to be copied.
void macro_note_text(const char* text, int64_t n);
inline void macro_text(const char* text, int64_t n) {
  // a line end, which comes alone, changes nothing
  if (macro_text_due && *text != '\n') macro_note_text(text, n);
}
// A ';': a new statement begins.
void macro_stmt_end();
// The structure token n has been dispatched: a new statement begins, behind
// a case or default label once its colon has come.
void macro_structure_done(const SynNode& n);
// Back to the start state, search off.
void macro_reset();

// predicates of '(', ')' and ';' with -m: those of classic C, and the
// statement's parentheses followed
uint16_t count_paren_macro(SynNode& node);
uint16_t test_paren_end_macro(SynNode& node);
uint16_t test_stme_end_macro(SynNode& node);

// post-action of macro_beg: writes the loop's label and arguments and goes
// on with macro_body, the loop body
uint16_t cont_macro(SynNode& node);
// post-action of macro_body: the rest of the text and the token held back
uint16_t cont_macro_body(SynNode& node);
// post-action of doloop_macro, a do loop's foot made by a macro: writes its
// name and arguments and ends the loop
uint16_t cont_do_macro(SynNode& node);

}  // namespace kelt
