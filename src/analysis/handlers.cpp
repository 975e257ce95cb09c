// Placeholder until the context handlers are written.
#include "analysis/handlers.h"

namespace kelt {

uint16_t test_brace_beg(SynNode&) { return 1; }
uint16_t test_paren_end(SynNode&) { return 1; }
uint16_t test_do_beg(SynNode&) { return 1; }
uint16_t test_brace_end(SynNode&) { return 1; }
uint16_t test_stme_end(SynNode&) { return 1; }
uint16_t test_while_beg(SynNode&) { return 1; }
uint16_t mark_assign(SynNode&) { return 0; }
uint16_t count_paren(SynNode&) { return 0; }
uint16_t cont_cond(SynNode&) { return 0; }
uint16_t cont_fi(SynNode&) { return 0; }
uint16_t test_contx_end(SynNode&) { return 0; }
uint16_t test_contx_stme(SynNode&) { return 0; }
uint16_t test_nest_end(SynNode&) { return 0; }
uint16_t test_else_end() { return 0; }
uint16_t test_else_contx() { return 0; }

}  // namespace kelt
