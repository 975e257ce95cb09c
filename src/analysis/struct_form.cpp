/*
 * Continues the innermost open structure when a token such as then, else, case or a loop body
 * arrives. Each branch of an if or switch is an entry of its own above the if or switch, so a new
 * branch first closes the one before it. Loops keep a single entry and only change its phase and
 * allow.
 */
#include "analysis/nesting.h"

#include "analysis/analyse.h"
#include "analysis/analysis_state.h"
#include "analysis/node_ids.h"
#include "analysis/syntax_graph.h"
#include "base/context.h"
#include "base/messages.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

// The header phase means the if itself is on top; once a branch is open, the top has another phase
// and a second then is refused.
void form_then(Analysis& a) {
  if (top(a).phase != NestEntry::PHASE_HEADER) {
    report_not_allowed(a);
    return;
  }
  open_entry(a, NestEntry::PHASE_BODY, NestEntry::ALLOW_FORM | NestEntry::ALLOW_END |
                                           NestEntry::ALLOW_BEGIN);
}

void form_else(Analysis& a) {
  if (top(a).phase == NestEntry::PHASE_ELSE) {
    report_not_allowed(a);
    return;
  }
  SynNode* form = a.cur_node;
  if (top(a).phase == NestEntry::PHASE_HEADER) {
    // the then branch never began: an empty then branch stands in for it
    report_not_allowed(a);
    // nest_push takes the node from cur_node, so it is swapped for the push and put back for the
    // else entry.
    a.cur_node = &node(kThenForm);
    nest_push(a);
    a.cur_node = form;
  }
  at_least_one_block(top(a));
  close_branch(a);
  open_entry(a, NestEntry::PHASE_ELSE, NestEntry::ALLOW_END | NestEntry::ALLOW_BEGIN);
  // An elsif becomes an else branch holding a new if: the stack is then if, elsif branch, if. The
  // branch keeps the elsif node, by which end_if knows to close the outer if too.
  if (form->id == kIdElsif) {
    a.cur_node = form->target;
    open_entry(a, NestEntry::PHASE_HEADER, NestEntry::ALLOW_FORM);
  }
}

void form_if(Analysis& a) {
  switch (a.cur_node->id) {
    case kIdThen:
      form_then(a);
      break;
    case kIdElse:
    case kIdElsif:
      form_else(a);
      break;
    default:
      print_fmt(a.run.con, "qxsaform : Fehler Nummer 101, name=%1x\n", a.cur_node->id);
  }
}

// The colon after a later "default" label is not copied as text.
void skip_default_colon(Analysis& a) {
  char*& end = a.match_end;
  while (*end == ' ') ++end;
  if (*end == a.run.settings.colon) ++end;
}

void form_case(Analysis& a) {
  NestEntry& e = top(a);
  // the record of the new case branch will stand at the end of the file
  e.link_pos = a.run.files.workfile.pos;
  if (e.phase != NestEntry::PHASE_HEADER) {
    at_least_one_block(e);
    // Writes the link_pos set above into the record; e may be freed by this call.
    close_branch(a);
    if (a.cur_node == &node(kKwDefault) && (a.run.settings.form_opts & 0x01)) skip_default_colon(a);
  }
  open_entry(a, NestEntry::PHASE_BODY, NestEntry::ALLOW_FORM | NestEntry::ALLOW_END |
                                           NestEntry::ALLOW_BEGIN);
}

void form_loop_body(Analysis& a) {
  put_element(a, kElemBody);
  top(a).phase = NestEntry::PHASE_BODY;
  top(a).allow = NestEntry::ALLOW_END | NestEntry::ALLOW_BEGIN;
}

// A form token stays allowed after the while, so the OPENED mark is what refuses a second one.
void form_do_while(Analysis& a) {
  NestEntry& e = top(a);
  if (e.marks & NestEntry::OPENED) {
    report_not_allowed(a);
    return;
  }
  e.marks |= NestEntry::OPENED;
  put_element(a, kElemDoWhile);
  e.phase = NestEntry::PHASE_BODY;
  e.allow = NestEntry::ALLOW_FORM | NestEntry::ALLOW_END | NestEntry::ALLOW_BEGIN;
}

}  // namespace

void struct_form(Analysis& a) {
  switch (a.cur_node->kind) {
    case kKindIf:
      form_if(a);
      break;
    case kKindSwitch:
      form_case(a);
      break;
    case kKindLoop:
      form_loop_body(a);
      break;
    case kKindDoLoop:
      form_do_while(a);
      break;
    default:
      print_line(a.run.con, "qxsaform : Fehler Nummer 201\n");
  }
}

}  // namespace kelt
