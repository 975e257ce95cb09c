// The source analysis: reads src_file and writes the complete workfile.
#pragma once

#include "analysis/nest_entry.h"

namespace kelt {

// The outermost entry of the nesting stack; it has no parent and no node.
extern NestEntry nest_root;

// Walks the source from its first to its last line; returns 0. run_status
// becomes 4 when a structure was left open.
int src_analyse();

// Error text 11 for cur_node on the current line; the token is passed over.
void report_not_allowed();
// Error text 9 for every open structure, innermost first; nest_root is then
// the innermost entry again.
void nest_report_open();

}  // namespace kelt
