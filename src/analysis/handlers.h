// Context handlers: predicates called by the matcher, post-actions called by
// the main loop after a node, and the else watch hooks.
#pragma once

#include <cstdint>

#include "analysis/syntax_graph.h"

namespace kelt {

// predicates: 0 accepts, nonzero rejects
uint16_t test_brace_beg(SynNode& node);
uint16_t test_paren_end(SynNode& node);
uint16_t test_do_beg(SynNode& node);
uint16_t test_brace_end(SynNode& node);
uint16_t test_stme_end(SynNode& node);
uint16_t test_while_beg(SynNode& node);
uint16_t mark_assign(SynNode& node);
uint16_t count_paren(SynNode& node);
// predicates of modern C (-m)
uint16_t test_brace_end_modern(SynNode& node);
uint16_t mark_assign_modern(SynNode& node);
uint16_t test_directive_beg(SynNode& node);
uint16_t test_directive_end(SynNode& node);

// post-actions: nonzero when cur_node is to be processed next
uint16_t cont_cond(SynNode& node);
uint16_t cont_fi(SynNode& node);
uint16_t test_contx_end(SynNode& node);
uint16_t test_contx_stme(SynNode& node);
uint16_t test_nest_end(SynNode& node);

// The trace line of a handler, "qxsidori : name", when tracing.
void trace_handler(const char* name);

// Calls the post-action of node: its own, or the one that the handler which
// put node into cur_node chose for it.
uint16_t post_action(SynNode& node);

// else watches, installed as hook_fn
uint16_t test_else_end();
uint16_t test_else_contx();

}  // namespace kelt
