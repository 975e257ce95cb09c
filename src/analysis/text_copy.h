// Copies statement, comment and literal text from the source to the workfile.
#pragma once

namespace kelt {

// Writes the text token of cur_node at src_pos and moves src_pos on, by at
// least one character or onto a later line.
void copy_text();

}  // namespace kelt
