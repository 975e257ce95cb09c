// Copies statement, comment and literal text from the source to the workfile.
#pragma once

namespace kelt {

struct Analysis;
struct SynNode;

// Writes the text token of cur_node at src_pos and moves src_pos on, by at
// least one character or onto a later line.
void copy_text(Analysis& a);
// Whether the main loop, given a token of node n, would only copy it by
// itself: a text node without a copier of its own (statement text, or a tab,
// which is dropped) and without a post-action.
bool copied_plain(const SynNode* n);

}  // namespace kelt
