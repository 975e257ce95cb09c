// The pattern matcher: finds the syntax-graph node at the cursor.
#pragma once

namespace kelt {

// Sets cur_node and match_end for the text at src_pos; src_pos stays.
void syn_match();
// Tests the pattern of end_node at src_pos; moves src_pos behind it and sets
// close_found when it is there.
void syn_match_close();

}  // namespace kelt
