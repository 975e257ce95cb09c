#include "analysis/analyse.h"

#include "analysis/control_macro.h"
#include "analysis/function_scan.h"
#include "analysis/handlers.h"
#include "analysis/matcher.h"
#include "analysis/nesting.h"
#include "analysis/reader.h"
#include "analysis/syntax_graph.h"
#include "analysis/text_copy.h"
#include "run/context.h"
#include "run/messages.h"
#include "workfile/workfile.h"

namespace kelt {

NestEntry nest_root;

namespace {

RunCtx& ctx = run_ctx;

void end_structure() {
  wrk_flush();
  struct_end();
}

void form_structure() {
  wrk_flush();
  struct_form();
}

void skip_token() { ctx.src_pos = ctx.match_end; }

// How the main loop hands on a node of each group: the allow bit that
// nest_top must have (0: none needed), whether the node's kind must be that
// of nest_top's node, the operation, the line_marks bits it sets, and
// whether a statement begins behind it.
struct GroupAction {
  uint8_t group;
  uint8_t allow;
  bool same_kind;
  void (*act)();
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

bool allowed(const GroupAction& a, const SynNode& n) {
  if (a.allow && !(ctx.nest_top->allow & a.allow)) return false;
  return !a.same_kind || n.kind == top_kind();
}

void dispatch(const SynNode& n) {
  const GroupAction* a = action_of(n.group);
  if (a == nullptr) {
    print_trace("qxsrcaly : Fehler Nummer 101, grp=%1x\n", n.group);
    ctx.src_pos = ctx.match_end;
    return;
  }
  if (!allowed(*a, n)) {
    report_not_allowed();
    return;
  }
  a->act();
  ctx.line_marks |= a->marks;
  if (a->ends_statement) macro_structure_done(n);
}

void trace_step(const SynNode& n) {
  if ((ctx.trace_flags & 0x01) && n.group != kGroupText) {
    print_trace("qxsrcaly : line = %ld, src = %c, typ = %d, sid = %s\n",
                static_cast<long>(ctx.line_no), *ctx.src_pos, n.id, n.text);
  }
}

// The blanks and the line end behind a structure token are not text.
void pass_token() {
  ctx.src_pos = ctx.match_end;
  while (*ctx.src_pos == ' ') ++ctx.src_pos;
  if (*ctx.src_pos == '\n') ++ctx.src_pos;
}

// A brace the analysis reads as a structure token, for the function scan.
void scan_brace() {
  char c = *ctx.src_pos;
  bool brace = ctx.match_end == ctx.src_pos + 1 && (c == '{' || c == '}');
  if (brace && ctx.cur_node->group != kGroupText) fscan_brace(c == '{', true);
}

void start() {
  src_reader_start();
  nest_root.pool_limit = &nest_root;
  nest_root.link_pos = -1;
  nest_root.allow = NestEntry::ALLOW_BEGIN;
  ctx.nest_top = &nest_root;
  ctx.nest_limit = &nest_root;
  wrk_put_struct();
}

// One step; false when the source has ended. replay is the result of the
// last post-action: cur_node is then processed without reading or matching.
bool step(bool& replay) {
  bool hook_on = ctx.hook_flags & 0x01;
  if (!replay) {
    while (*ctx.src_pos == '\0' && !ctx.src_eof) src_read_line();
    if (ctx.src_eof) return false;
    syn_match();
    if (fscan_on) scan_brace();
  }
  if (hook_on) ctx.hook_fn();
  SynNode& n = *ctx.cur_node;
  trace_step(n);
  dispatch(n);
  replay = (n.act_flags & kPostAction) && post_action(n) != 0;
  if (!replay && n.group != kGroupText) pass_token();
  return true;
}

void finish() {
  if (fscan_on) fscan_finish();
  wrk_put_end();
  if (ctx.nest_top != &nest_root) nest_report_open();
  wrk_put_struct();
}

}  // namespace

void report_not_allowed() {
  print_fmt(err_text(kErrNotAllowed), static_cast<long>(ctx.line_no), ctx.cur_node->text);
  ctx.src_pos = ctx.match_end;
}

// The open entries are neither closed nor rewritten; leaving the stack
// releases their pools all the same.
void nest_report_open() {
  while (ctx.nest_top != &nest_root) {
    const NestEntry& e = *ctx.nest_top;
    print_fmt(err_text(kErrNotCompleted), static_cast<long>(e.begin_line), e.node->text);
    ctx.run_status = kStatusOpen;
    nest_drop();
  }
}

int src_analyse() {
  start();
  bool replay = false;
  while (step(replay)) {
  }
  finish();
  return 0;
}

}  // namespace kelt
