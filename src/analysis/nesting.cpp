#include "analysis/nesting.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/exit_codes.h"
#include "base/failure.h"

#include "analysis/analyse.h"
#include "analysis/analysis_state.h"
#include "analysis/function_scan.h"
#include "analysis/syntax_graph.h"
#include "base/context.h"
#include "base/messages.h"
#include "base/settings.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

constexpr uint16_t kCountMax = 0xFFFF;
// a structure whose blocks, empty blocks or loop frames pass kCountMax
constexpr const char* kTooWide = "%ld : '%s' structure too wide to be drawn";
// Real code nests a few dozen loops, ifs and switches; the drawing grows
// with the square of their depth (a block adds nothing), so one deeper than
// this ends the run undrawn.
constexpr int64_t kMaxDepth = 1000;
constexpr const char* kTooDeep = "%ld : '%s' structure nested deeper than %lld levels";

// The slot for the next entry: the one after nest_top in its pool, or the
// first of a new pool of kNestPoolSize entries.
NestEntry* take_slot(Analysis& a) {
  if (ctx.nest_top < a.nest_limit) return new (ctx.nest_top + 1) NestEntry{};
  void* pool = std::malloc(sizeof(NestEntry) * kNestPoolSize);
  if (pool == nullptr) {
    int error = errno;
    print_fmt(err_text(kErrAlloc), "malloc", error);
    ctx.run_status = kStatusNoMemory;
    fail_run(kExitFatal);
  }
  NestEntry* first = static_cast<NestEntry*>(pool);
  a.nest_limit = first + (kNestPoolSize - 1);
  NestEntry* slot = new (first) NestEntry{};
  slot->marks = NestEntry::POOL_HEAD;
  return slot;
}

}  // namespace

NestEntry& top() { return *ctx.nest_top; }

void open_entry(Analysis& a, uint8_t phase, uint8_t allow) {
  nest_push(a);
  top().phase = phase;
  top().allow = allow;
}

void put_element(uint8_t kind) {
  ctx.elem_kind = kind;
  wrk_put_element();
}

void at_least_one_block(NestEntry& e) {
  if (e.n_block == 0) e.n_block = 1;
}

void close_branch(Analysis& a) {
  branch_add();
  wrk_put_struct();
  nest_drop(a);
}

void add_count(NestEntry& e, uint16_t NestEntry::*count, uint16_t more) {
  uint16_t& n = e.*count;
  if (n <= kCountMax - more) {
    n = static_cast<uint16_t>(n + more);
    return;
  }
  n = kCountMax;
  if (ctx.run_status == kStatusOpen) return;
  print_fmt(kTooWide, static_cast<long>(e.begin_line), e.node != nullptr ? e.node->text : "");
  ctx.run_status = kStatusOpen;
}

uint8_t top_id() { return ctx.nest_top->node ? ctx.nest_top->node->id : 0; }
uint8_t top_kind() { return ctx.nest_top->node ? ctx.nest_top->node->kind : 0; }

void nest_push(Analysis& a) {
  wrk_flush();
  NestEntry* e = take_slot(a);
  e->pool_limit = a.nest_limit;
  e->parent = ctx.nest_top;
  e->node = ctx.cur_node;
  e->rec_pos = legacy_workfile().pos;
  e->begin_line = a.line_no;
  e->depth = e->parent->depth;
  ctx.nest_top = e;
  wrk_put_struct();
  if (a.fscan_on) fscan_struct_begin(a, *e);
}

void nest_pop(Analysis& a) {
  wrk_put_struct();
  NestEntry& e = top();
  NestEntry& p = *e.parent;
  if (a.fscan_on) fscan_struct_end(a, e);
  // the widest child wins; on a tie the earlier one stays
  int64_t w = width_of(e.n_indent, e.n_block, e.n_empty);
  if (p.max_width < w) {
    p.n_indent = e.n_indent;
    p.n_block = e.n_block;
    p.n_empty = e.n_empty;
    p.max_width = w;
  }
  nest_drop(a);
}

void nest_drop(Analysis& a) {
  NestEntry* e = ctx.nest_top;
  ctx.nest_top = e->parent;
  a.nest_limit = ctx.nest_top->pool_limit;
  if (e->marks & NestEntry::POOL_HEAD) {
    std::free(e);
    a.nest_limit = ctx.nest_top;
  }
}

void branch_add() {
  NestEntry& e = top();
  NestEntry& p = *e.parent;
  add_count(p, &NestEntry::n_indent, e.n_indent);
  add_count(p, &NestEntry::n_block, e.n_block);
  add_count(p, &NestEntry::n_empty, e.n_empty);
}

namespace {

// One level deeper for a structure that widens the drawing.
void count_depth(NestEntry& e) {
  if (++e.depth != kMaxDepth + 1 || ctx.run_status == kStatusOpen) return;
  print_fmt(kTooDeep, static_cast<long>(e.begin_line), e.node != nullptr ? e.node->text : "",
            static_cast<long long>(kMaxDepth));
  ctx.run_status = kStatusOpen;
}

}  // namespace

void struct_begin(Analysis& a) {
  switch (ctx.cur_node->kind) {
    case kKindBlock:
      open_entry(a, NestEntry::PHASE_BODY, NestEntry::ALLOW_END | NestEntry::ALLOW_BEGIN);
      break;
    case kKindIf:
    case kKindSwitch:
    case kKindLoop:
      open_entry(a, NestEntry::PHASE_HEADER, NestEntry::ALLOW_FORM);
      count_depth(top());
      break;
    case kKindDoLoop:
      // the body of a do loop begins at once
      open_entry(a, NestEntry::PHASE_BODY, NestEntry::ALLOW_FORM | NestEntry::ALLOW_END |
                                               NestEntry::ALLOW_BEGIN);
      count_depth(top());
      put_element(kElemBody);
      break;
    default:
      nest_push(a);
      std::fputs("qxsablka : Fehler 99\n", stdout);
  }
}

}  // namespace kelt
