// The source analysis: reads src_file and writes the complete workfile.
#pragma once

namespace kelt {

struct Analysis;

// Walks the source from its first to its last line; returns 0. run_status
// becomes 4 when a structure was left open.
int src_analyse(Analysis& a);

// Error text 11 for cur_node on the current line; the token is passed over.
void report_not_allowed(Analysis& a);
// Error text 9 for every open structure, innermost first; nest_root is then
// the innermost entry again.
void nest_report_open(Analysis& a);

}  // namespace kelt
