#include "analysis/analyse.h"

#include "analysis/analysis_state.h"
#include "analysis/control_macro.h"
#include "analysis/function_scan.h"
#include "analysis/handlers.h"
#include "analysis/matcher.h"
#include "analysis/nesting.h"
#include "analysis/reader.h"
#include "analysis/syntax_graph.h"
#include "analysis/text_copy.h"
#include "base/context.h"
#include "base/messages.h"
#include "workfile/workfile.h"

namespace kelt {

namespace {

void end_structure(Analysis& a) {
  wrk_flush(a.run.files.workfile);
  struct_end(a);
}

void form_structure(Analysis& a) {
  wrk_flush(a.run.files.workfile);
  struct_form(a);
}

void skip_token(Analysis& a) { a.src_pos = a.match_end; }

// How the main loop hands on a node of each group: the allow bit that
// nest_top must have (0: none needed), whether the node's kind must be that
// of nest_top's node, the operation, the line_marks bits it sets, and
// whether a statement begins behind it.
struct GroupAction {
  uint8_t group;
  uint8_t allow;
  bool same_kind;
  void (*act)(Analysis& a);
  uint8_t marks;
  bool ends_statement;
};

const GroupAction kGroupActions[] = {
    {kGroupText, 0, false, copy_text, 0, false},
    {kGroupBegin, NestEntry::ALLOW_BEGIN, false, struct_begin, kMarkBegin, true},
    {kGroupEnd, NestEntry::ALLOW_END, true, end_structure, kMarkEnd, true},
    {kGroupForm, NestEntry::ALLOW_FORM, true, form_structure, kMarkForm, true},
    {kGroupSkip, 0, false, skip_token, 0, false},
};

const GroupAction* action_of(uint8_t group) {
  for (const GroupAction& a : kGroupActions)
    if (a.group == group) return &a;
  return nullptr;
}

bool allowed(const Analysis& a, const GroupAction& act, const SynNode& n) {
  if (act.allow && !(a.nest_top->allow & act.allow)) return false;
  return !act.same_kind || n.kind == top_kind(a);
}

void dispatch(Analysis& a, const SynNode& n) {
  const GroupAction* act = action_of(n.group);
  if (act == nullptr) {
    print_trace(a.run.con, "qxsrcaly : Fehler Nummer 101, grp=%1x\n", n.group);
    a.src_pos = a.match_end;
    return;
  }
  if (!allowed(a, *act, n)) {
    report_not_allowed(a);
    return;
  }
  act->act(a);
  a.line_marks |= act->marks;
  if (act->ends_statement) macro_structure_done(a, n);
}

void trace_step(const Analysis& a, const SynNode& n) {
  if ((a.run.ctx.trace_flags & 0x01) && n.group != kGroupText) {
    print_trace(a.run.con, "qxsrcaly : line = %ld, src = %c, typ = %d, sid = %s\n",
                static_cast<long>(a.line_no), *a.src_pos, n.id, n.text);
  }
}

// The blanks and the line end behind a structure token are not text.
void pass_token(Analysis& a) {
  a.src_pos = a.match_end;
  while (*a.src_pos == ' ') ++a.src_pos;
  if (*a.src_pos == '\n') ++a.src_pos;
}

// A brace the analysis reads as a structure token, for the function scan.
void scan_brace(Analysis& a) {
  char c = *a.src_pos;
  bool brace = a.match_end == a.src_pos + 1 && (c == '{' || c == '}');
  if (brace && a.cur_node->group != kGroupText) fscan_brace(a, c == '{', true);
}

void start(Analysis& a) {
  a.src_pos = a.run.ctx.line_buf;
  a.succ_list = a.code_list;
  src_reader_start(a);
  NestEntry& root = a.nest_root;
  root.pool_limit = &root;
  root.link_pos = -1;
  root.allow = NestEntry::ALLOW_BEGIN;
  a.nest_top = &root;
  a.nest_limit = &root;
  put_struct(a);
}

// One step; false when the source has ended. replay is the result of the
// last post-action: cur_node is then processed without reading or matching.
bool step(Analysis& a, bool& replay) {
  bool hook_on = a.hook_flags & 0x01;
  if (!replay) {
    while (*a.src_pos == '\0' && !a.src_eof) src_read_line(a);
    if (a.src_eof) return false;
    syn_match(a);
    if (a.fscan_on) scan_brace(a);
  }
  if (hook_on) a.hook_fn(a);
  SynNode& n = *a.cur_node;
  trace_step(a, n);
  dispatch(a, n);
  replay = (n.act_flags & kPostAction) && post_action(a, n) != 0;
  if (!replay && n.group != kGroupText) pass_token(a);
  return true;
}

void finish(Analysis& a) {
  if (a.fscan_on) fscan_finish(a);
  wrk_put_end(a.run.files.workfile);
  if (a.nest_top != &a.nest_root) nest_report_open(a);
  put_struct(a);
}

}  // namespace

void report_not_allowed(Analysis& a) {
  print_fmt(a.run.con, err_text(a.run.con, kErrNotAllowed), static_cast<long>(a.line_no),
            a.cur_node->text);
  a.src_pos = a.match_end;
}

// The open entries are neither closed nor rewritten; leaving the stack
// releases their pools all the same.
void nest_report_open(Analysis& a) {
  while (a.nest_top != &a.nest_root) {
    const NestEntry& e = *a.nest_top;
    print_fmt(a.run.con, err_text(a.run.con, kErrNotCompleted), static_cast<long>(e.begin_line),
              e.node->text);
    a.run.ctx.run_status = kStatusOpen;
    nest_drop(a);
  }
}

int src_analyse(Analysis& a) {
  start(a);
  bool replay = false;
  while (step(a, replay)) {
  }
  finish(a);
  return 0;
}

}  // namespace kelt
