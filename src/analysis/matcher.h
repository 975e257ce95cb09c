// The pattern matcher: finds the syntax-graph node at the cursor.
#pragma once

namespace kelt {

struct SynNode;

// Sets cur_node and match_end for the text at src_pos; src_pos stays.
void syn_match();
// Tests the pattern of end_node at src_pos, a quote behind an odd number of
// escape characters counting as escaped; moves src_pos behind it and sets
// close_found when it is there.
void syn_match_close();
// For every byte c, as an unsigned char, the node syn_match is sure to set
// for a text at src_pos that begins with c, known from c alone, or null
// when the match needs more than c; for the current successor list, or
// null when that list has no such table.
SynNode* const* syn_sure_nodes();

}  // namespace kelt
