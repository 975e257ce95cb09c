// The pattern matcher: finds the syntax-graph node at the cursor.
#pragma once

#include <array>

namespace kelt {

struct Analysis;
struct SynNode;

// Sets cur_node and match_end for the text at src_pos; src_pos stays.
void syn_match(Analysis& a);
// Tests the pattern of end_node at src_pos, a quote behind an odd number of
// escape characters counting as escaped; moves src_pos behind it and sets
// close_found when it is there.
void syn_match_close(Analysis& a);
// The successor lists of the program have the tables of syn_sure_nodes; any
// other list is matched entry by entry and has none.
//
// For every byte c, as an unsigned char, the node syn_match is sure to set
// for a text at src_pos that begins with c, known from c alone, or null
// when the match needs more than c; for list, or null when list has no such
// table.
SynNode* const* syn_sure_nodes(SynNode* const* list);
// The node syn_match is sure to set for the text at at, on list and on the
// line that begins at line, when no
// predicate has to run for it: the node of syn_sure_nodes, or else the last
// entry's when no entry's pattern fits with its tests; null when one does or
// the list has no such table.
SynNode* syn_sure_match(SynNode* const* list, const char* line, char* at);
// Whether syn_sure_match can give a node for a text that begins with c on
// list: false when the list has no such table, or when c alone does not tell
// and an entry fits at every such text.
bool syn_sure_possible(SynNode* const* list, char c);
// How many successor lists have the tables of syn_sure_nodes.
inline constexpr int kSureLists = 4;
// The slot of list among those kSureLists, the same for as long as the
// program runs; -1 when the list has no such tables.
int syn_sure_slot(SynNode* const* list);

// What the matcher is sure of on the list of a slot, for every byte: the
// node of syn_sure_nodes and whether syn_sure_possible holds. Built from the
// constant graph alone, so that a table made before the program begins may
// hold it.
struct SureTable {
  SynNode* const* list = nullptr;
  std::array<SynNode*, 256> sure{};
  std::array<bool, 256> possible{};
};
SureTable syn_sure_table(int slot);

}  // namespace kelt
