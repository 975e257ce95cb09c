#include "analysis/nesting.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "analysis/analyse.h"
#include "analysis/node_ids.h"
#include "analysis/syntax_graph.h"
#include "run/context.h"
#include "run/messages.h"
#include "run/settings.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

constexpr int kFatal = 255;
constexpr uint16_t kCountMax = 0xFFFF;

NestEntry& top() { return *ctx.nest_top; }

// The slot for the next entry: the one after nest_top in its pool, or the
// first of a new pool of kNestPoolSize entries.
NestEntry* take_slot() {
  if (ctx.nest_top < ctx.nest_limit) return new (ctx.nest_top + 1) NestEntry{};
  void* pool = std::malloc(sizeof(NestEntry) * kNestPoolSize);
  if (pool == nullptr) {
    int error = errno;
    print_fmt(err_text(kErrAlloc), "malloc", error);
    ctx.run_status = kStatusNoMemory;
    std::exit(kFatal);
  }
  NestEntry* first = static_cast<NestEntry*>(pool);
  ctx.nest_limit = first + (kNestPoolSize - 1);
  NestEntry* slot = new (first) NestEntry{};
  slot->marks = NestEntry::POOL_HEAD;
  return slot;
}

// Pushes an entry for cur_node with its phase and allow set.
void open_entry(uint8_t phase, uint8_t allow) {
  nest_push();
  top().phase = phase;
  top().allow = allow;
}

void put_element(uint8_t kind) {
  ctx.elem_kind = kind;
  wrk_put_element();
}

// Every closed structure or branch is at least one block wide.
void at_least_one_block(NestEntry& e) {
  if (e.n_block == 0) e.n_block = 1;
}

// A branch leaves: its counts go to the if or switch, its record is final.
void close_branch() {
  branch_add();
  wrk_put_struct();
  nest_drop();
}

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
    if (branch.phase == NestEntry::PHASE_BODY) add_count(branch.parent->n_empty, 1);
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
  add_count(top().n_indent, 1);
  put_element(kElemEnd);
  nest_pop();
}

void form_then() {
  if (top().phase != NestEntry::PHASE_HEADER) {
    report_not_allowed();
    return;
  }
  open_entry(NestEntry::PHASE_BODY, NestEntry::ALLOW_FORM | NestEntry::ALLOW_END |
                                        NestEntry::ALLOW_BEGIN);
}

void form_else() {
  if (top().phase == NestEntry::PHASE_ELSE) {
    report_not_allowed();
    return;
  }
  SynNode* form = ctx.cur_node;
  if (top().phase == NestEntry::PHASE_HEADER) {
    // the then branch never began: an empty then branch stands in for it
    report_not_allowed();
    ctx.cur_node = &node(kThenForm);
    nest_push();
    ctx.cur_node = form;
  }
  at_least_one_block(top());
  close_branch();
  open_entry(NestEntry::PHASE_ELSE, NestEntry::ALLOW_END | NestEntry::ALLOW_BEGIN);
  if (form->id == kIdElsif) {
    ctx.cur_node = form->target;
    open_entry(NestEntry::PHASE_HEADER, NestEntry::ALLOW_FORM);
  }
}

void form_if() {
  switch (ctx.cur_node->id) {
    case kIdThen:
      form_then();
      break;
    case kIdElse:
    case kIdElsif:
      form_else();
      break;
    default:
      print_fmt("qxsaform : Fehler Nummer 101, name=%1x\n", ctx.cur_node->id);
  }
}

// The colon after a later "default" label is not copied as text.
void skip_default_colon() {
  char*& end = ctx.match_end;
  while (*end == ' ') ++end;
  if (*end == ctx.label_colon) ++end;
}

void form_case() {
  NestEntry& e = top();
  // the record of the new case branch will stand at the end of the file
  e.link_pos = ctx.wrk_pos;
  if (e.phase != NestEntry::PHASE_HEADER) {
    at_least_one_block(e);
    close_branch();
    if (ctx.cur_node == &node(kKwDefault) && (ctx.form_opts & 0x01)) skip_default_colon();
  }
  open_entry(NestEntry::PHASE_BODY, NestEntry::ALLOW_FORM | NestEntry::ALLOW_END |
                                        NestEntry::ALLOW_BEGIN);
}

void form_loop_body() {
  put_element(kElemBody);
  top().phase = NestEntry::PHASE_BODY;
  top().allow = NestEntry::ALLOW_END | NestEntry::ALLOW_BEGIN;
}

void form_do_while() {
  NestEntry& e = top();
  if (e.marks & NestEntry::OPENED) {
    report_not_allowed();
    return;
  }
  e.marks |= NestEntry::OPENED;
  put_element(kElemDoWhile);
  e.phase = NestEntry::PHASE_BODY;
  e.allow = NestEntry::ALLOW_FORM | NestEntry::ALLOW_END | NestEntry::ALLOW_BEGIN;
}

}  // namespace

void add_count(uint16_t& count, uint16_t more) {
  count = static_cast<uint16_t>(count > kCountMax - more ? kCountMax : count + more);
}

uint8_t top_id() { return ctx.nest_top->node ? ctx.nest_top->node->id : 0; }
uint8_t top_kind() { return ctx.nest_top->node ? ctx.nest_top->node->kind : 0; }

void nest_push() {
  wrk_flush();
  NestEntry* e = take_slot();
  e->pool_limit = ctx.nest_limit;
  e->parent = ctx.nest_top;
  e->node = ctx.cur_node;
  e->rec_pos = ctx.wrk_pos;
  e->begin_line = ctx.line_no;
  ctx.nest_top = e;
  wrk_put_struct();
}

void nest_pop() {
  wrk_put_struct();
  NestEntry& e = top();
  NestEntry& p = *e.parent;
  // the widest child wins; on a tie the earlier one stays
  int64_t w = width_of(e.n_indent, e.n_block, e.n_empty);
  if (p.max_width < w) {
    p.n_indent = e.n_indent;
    p.n_block = e.n_block;
    p.n_empty = e.n_empty;
    p.max_width = w;
  }
  nest_drop();
}

void nest_drop() {
  NestEntry* e = ctx.nest_top;
  ctx.nest_top = e->parent;
  ctx.nest_limit = ctx.nest_top->pool_limit;
  if (e->marks & NestEntry::POOL_HEAD) {
    std::free(e);
    ctx.nest_limit = ctx.nest_top;
  }
}

void branch_add() {
  NestEntry& e = top();
  NestEntry& p = *e.parent;
  add_count(p.n_indent, e.n_indent);
  add_count(p.n_block, e.n_block);
  add_count(p.n_empty, e.n_empty);
}

void struct_begin() {
  switch (ctx.cur_node->kind) {
    case kKindBlock:
      open_entry(NestEntry::PHASE_BODY, NestEntry::ALLOW_END | NestEntry::ALLOW_BEGIN);
      break;
    case kKindIf:
    case kKindSwitch:
    case kKindLoop:
      open_entry(NestEntry::PHASE_HEADER, NestEntry::ALLOW_FORM);
      break;
    case kKindDoLoop:
      // the body of a do loop begins at once
      open_entry(NestEntry::PHASE_BODY, NestEntry::ALLOW_FORM | NestEntry::ALLOW_END |
                                            NestEntry::ALLOW_BEGIN);
      put_element(kElemBody);
      break;
    default:
      nest_push();
      std::fputs("qxsablka : Fehler 99\n", stdout);
  }
}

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

void struct_form() {
  switch (ctx.cur_node->kind) {
    case kKindIf:
      form_if();
      break;
    case kKindSwitch:
      form_case();
      break;
    case kKindLoop:
      form_loop_body();
      break;
    case kKindDoLoop:
      form_do_while();
      break;
    default:
      print_line("qxsaform : Fehler Nummer 201\n");
  }
}

}  // namespace kelt
