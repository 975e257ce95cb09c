// Context handlers: predicates called by the matcher, post-actions called by
// the main loop after a node, and the else watch hooks.
#pragma once

#include <cstdint>

#include "analysis/analysis_state.h"
#include "analysis/syntax_graph.h"

namespace kelt {

// predicates: 0 accepts, nonzero rejects
uint16_t test_brace_beg(Analysis& a, SynNode& node);
uint16_t test_paren_end(Analysis& a, SynNode& node);
uint16_t test_do_beg(Analysis& a, SynNode& node);
uint16_t test_brace_end(Analysis& a, SynNode& node);
uint16_t test_stme_end(Analysis& a, SynNode& node);
uint16_t test_while_beg(Analysis& a, SynNode& node);
uint16_t mark_assign(Analysis& a, SynNode& node);
uint16_t count_paren(Analysis& a, SynNode& node);
// predicates of modern C (-m)
uint16_t test_brace_end_modern(Analysis& a, SynNode& node);
uint16_t mark_assign_modern(Analysis& a, SynNode& node);
uint16_t test_directive_beg(Analysis& a, SynNode& node);
uint16_t test_directive_end(Analysis& a, SynNode& node);

// post-actions: nonzero when cur_node is to be processed next
uint16_t cont_cond(Analysis& a, SynNode& node);
uint16_t cont_fi(Analysis& a, SynNode& node);
uint16_t test_contx_end(Analysis& a, SynNode& node);
uint16_t test_contx_stme(Analysis& a, SynNode& node);
uint16_t test_nest_end(Analysis& a, SynNode& node);

// The trace line of a handler, "qxsidori : name", when tracing.
void trace_handler(Analysis& a, const char* name);

// Calls the post-action of node: its own, or the one that the handler which
// put node into cur_node chose for it.
uint16_t post_action(Analysis& a, SynNode& node);

// else watches, installed as hook_fn
uint16_t test_else_end(Analysis& a);
uint16_t test_else_contx(Analysis& a);

}  // namespace kelt
