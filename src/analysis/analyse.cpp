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

// transitional: until the driver passes the state
Analysis& legacy_analysis() {
  static Analysis instance;
  return instance;
}

namespace {

RunCtx& ctx = run_ctx;

void end_structure(Analysis& a) {
  wrk_flush();
  struct_end(a);
}

void form_structure(Analysis& a) {
  wrk_flush();
  struct_form(a);
}

void skip_token(Analysis& a) { ctx.src_pos = a.match_end; }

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

bool allowed(const GroupAction& act, const SynNode& n) {
  if (act.allow && !(ctx.nest_top->allow & act.allow)) return false;
  return !act.same_kind || n.kind == top_kind();
}

void dispatch(Analysis& a, const SynNode& n) {
  const GroupAction* act = action_of(n.group);
  if (act == nullptr) {
    print_trace("qxsrcaly : Fehler Nummer 101, grp=%1x\n", n.group);
    ctx.src_pos = a.match_end;
    return;
  }
  if (!allowed(*act, n)) {
    report_not_allowed(a);
    return;
  }
  act->act(a);
  a.line_marks |= act->marks;
  if (act->ends_statement) macro_structure_done(a, n);
}

void trace_step(const Analysis& a, const SynNode& n) {
  if ((ctx.trace_flags & 0x01) && n.group != kGroupText) {
    print_trace("qxsrcaly : line = %ld, src = %c, typ = %d, sid = %s\n",
                static_cast<long>(a.line_no), *ctx.src_pos, n.id, n.text);
  }
}

// The blanks and the line end behind a structure token are not text.
void pass_token(const Analysis& a) {
  ctx.src_pos = a.match_end;
  while (*ctx.src_pos == ' ') ++ctx.src_pos;
  if (*ctx.src_pos == '\n') ++ctx.src_pos;
}

// A brace the analysis reads as a structure token, for the function scan.
void scan_brace(Analysis& a) {
  char c = *ctx.src_pos;
  bool brace = a.match_end == ctx.src_pos + 1 && (c == '{' || c == '}');
  if (brace && ctx.cur_node->group != kGroupText) fscan_brace(a, c == '{', true);
}

void start(Analysis& a) {
  src_reader_start(a);
  NestEntry& root = a.nest_root;
  root.pool_limit = &root;
  root.link_pos = -1;
  root.allow = NestEntry::ALLOW_BEGIN;
  ctx.nest_top = &root;
  a.nest_limit = &root;
  wrk_put_struct();
}

// One step; false when the source has ended. replay is the result of the
// last post-action: cur_node is then processed without reading or matching.
bool step(Analysis& a, bool& replay) {
  bool hook_on = a.hook_flags & 0x01;
  if (!replay) {
    while (*ctx.src_pos == '\0' && !a.src_eof) src_read_line(a);
    if (a.src_eof) return false;
    syn_match(a);
    if (a.fscan_on) scan_brace(a);
  }
  if (hook_on) a.hook_fn(a);
  SynNode& n = *ctx.cur_node;
  trace_step(a, n);
  dispatch(a, n);
  replay = (n.act_flags & kPostAction) && post_action(a, n) != 0;
  if (!replay && n.group != kGroupText) pass_token(a);
  return true;
}

void finish(Analysis& a) {
  if (a.fscan_on) fscan_finish(a);
  wrk_put_end();
  if (ctx.nest_top != &a.nest_root) nest_report_open(a);
  wrk_put_struct();
}

}  // namespace

void report_not_allowed(Analysis& a) {
  print_fmt(err_text(kErrNotAllowed), static_cast<long>(a.line_no), ctx.cur_node->text);
  ctx.src_pos = a.match_end;
}

// The open entries are neither closed nor rewritten; leaving the stack
// releases their pools all the same.
void nest_report_open(Analysis& a) {
  while (ctx.nest_top != &a.nest_root) {
    const NestEntry& e = *ctx.nest_top;
    print_fmt(err_text(kErrNotCompleted), static_cast<long>(e.begin_line), e.node->text);
    ctx.run_status = kStatusOpen;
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

// transitional: until the driver passes the state
int src_analyse() { return src_analyse(legacy_analysis()); }

}  // namespace kelt
