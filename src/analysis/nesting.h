// The nesting stack of open structures and the operations that begin, end
// (struct_end.cpp) and continue (struct_form.cpp) structures and write
// their workfile records.
#pragma once

#include <cstdint>

#include "analysis/nest_entry.h"

namespace kelt {

struct Analysis;

// stack operations on nest_top, cur_node and the workfile writer
void nest_push(Analysis& a);
void nest_pop(Analysis& a);
void nest_drop(Analysis& a);
void branch_add(Analysis& a);
// Releases the pools of the entries still open (a run that ended early);
// the stack is then empty.
void nest_release(Analysis& a);

// structure operations for an allowed node of group 3, 4 or 5
void struct_begin(Analysis& a);
void struct_end(Analysis& a);
void struct_form(Analysis& a);

// The id and kind of the node of the innermost entry; 0 for nest_root.
uint8_t top_id(const Analysis& a);
uint8_t top_kind(const Analysis& a);

// Adds more to a 16-bit width count of entry e. A count that would pass
// 65535, the most a workfile record holds, is reported, once, and ends the
// run without a drawing as a structure left open does: a drawing of fewer
// columns than the source holds would pass for whole.
void add_count(Analysis& a, NestEntry& e, uint16_t NestEntry::*count, uint16_t more);

// helpers of the structure operations
NestEntry& top(Analysis& a);
// Pushes an entry for cur_node with its phase and allow set.
void open_entry(Analysis& a, uint8_t phase, uint8_t allow);
// Puts the structure record of the innermost entry.
void put_struct(Analysis& a);
// Appends a structure element of this kind.
void put_element(Analysis& a, uint8_t kind);
// Every closed structure or branch is at least one block wide.
void at_least_one_block(NestEntry& e);
// A branch leaves: its counts go to the if or switch, its record is final.
void close_branch(Analysis& a);

}  // namespace kelt
