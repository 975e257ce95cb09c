#include "analysis/nesting.h"

#include "analysis/analysis_state.h"
#include "analysis/syntax_graph.h"
#include "base/messages.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

// The if or switch whose last branch has just left closes.
void close_multiway(Analysis& a) {
  put_struct(a);
  put_element(a, kElemEnd);
  nest_pop(a);
}

void end_if(Analysis& a) {
  for (;;) {
    NestEntry& branch = top(a);
    at_least_one_block(branch);
    branch_add(a);
    // an if without else draws the missing else as an empty block
    if (branch.phase == NestEntry::PHASE_BODY) add_count(a, *branch.parent, &NestEntry::n_empty, 1);
    put_struct(a);
    nest_drop(a);
    close_multiway(a);
    // the if an elsif opened ends the else branch that holds it
    if (top(a).node != &node(kKwElsif)) return;
  }
}

void end_switch(Analysis& a) {
  close_branch(a);
  close_multiway(a);
}

void end_loop(Analysis& a) {
  add_count(a, top(a), &NestEntry::n_indent, 1);
  put_element(a, kElemEnd);
  nest_pop(a);
}

}  // namespace

void struct_end(Analysis& a) {
  at_least_one_block(top(a));
  switch (top_kind(a)) {
    case kKindBlock:
      put_element(a, kElemEnd);
      nest_pop(a);
      break;
    case kKindIf:
      end_if(a);
      break;
    case kKindSwitch:
      end_switch(a);
      break;
    case kKindLoop:
    case kKindDoLoop:
      end_loop(a);
      break;
    default:
      print_line(a.run.con, "qxsablke : Fehler Nummer 101");
  }
}

}  // namespace kelt
