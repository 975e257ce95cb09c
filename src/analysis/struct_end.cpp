#include "analysis/nesting.h"

#include "analysis/syntax_graph.h"
#include "run/messages.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

// The if or switch whose last branch has just left closes.
void close_multiway() {
  wrk_put_struct();
  put_element(kElemEnd);
  nest_pop();
}

void end_if() {
  for (;;) {
    NestEntry& branch = top();
    at_least_one_block(branch);
    branch_add();
    // an if without else draws the missing else as an empty block
    if (branch.phase == NestEntry::PHASE_BODY) add_count(*branch.parent, &NestEntry::n_empty, 1);
    wrk_put_struct();
    nest_drop();
    close_multiway();
    // the if an elsif opened ends the else branch that holds it
    if (top().node != &node(kKwElsif)) return;
  }
}

void end_switch() {
  close_branch();
  close_multiway();
}

void end_loop() {
  add_count(top(), &NestEntry::n_indent, 1);
  put_element(kElemEnd);
  nest_pop();
}

}  // namespace

void struct_end() {
  at_least_one_block(top());
  switch (top_kind()) {
    case kKindBlock:
      put_element(kElemEnd);
      nest_pop();
      break;
    case kKindIf:
      end_if();
      break;
    case kKindSwitch:
      end_switch();
      break;
    case kKindLoop:
    case kKindDoLoop:
      end_loop();
      break;
    default:
      print_line("qxsablke : Fehler Nummer 101");
  }
}

}  // namespace kelt
