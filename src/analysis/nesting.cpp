/*
 * Keeps a stack of the structures still open and writes one workfile record per entry, first when
 * it is pushed and again at the same position when its counts are final. Entries live in malloc
 * pools and are linked by parent, with nest_top as the innermost. Widths travel towards the root
 * in two ways: nest_pop hands the parent its widest child, branch_add the sum of its branches.
 * Whatever reads an entry has to run before nest_drop, which may free its pool.
 */
#include "analysis/nesting.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/console_texts.h"
#include "base/exit_codes.h"
#include "base/failure.h"

#include "analysis/analyse.h"
#include "analysis/analysis_state.h"
#include "analysis/function_scan.h"
#include "analysis/syntax_graph.h"
#include "base/context.h"
#include "base/messages.h"
#include "base/settings.h"
#include "files/run.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

constexpr uint16_t kCountMax = 0xFFFF;
// Real code nests a few dozen loops, ifs and switches; the drawing grows
// with the square of their depth (a block adds nothing), so one deeper than
// this ends the run undrawn.
constexpr int64_t kMaxDepth = 1000;

// The slot for the next entry: the one after nest_top in its pool, or the
// first of a new pool of kNestPoolSize entries.
NestEntry* take_slot(Analysis& a) {
  if (a.nest_top < a.nest_limit) return new (a.nest_top + 1) NestEntry{};
  void* pool = std::malloc(sizeof(NestEntry) * kNestPoolSize);
  if (pool == nullptr) {
    // Kept before the message calls, which may change errno.
    int error = errno;
    print_fmt(a.run.con, err_text(a.run.con, kErrAlloc), "malloc", error);
    a.run.ctx.run_status = kStatusNoMemory;
    fail_run(kExitFatal);
  }
  NestEntry* first = static_cast<NestEntry*>(pool);
  // The limit is the last slot itself, not one past it: behind the head, 99 more entries fit
  // before the next malloc.
  a.nest_limit = first + (kNestPoolSize - 1);
  NestEntry* slot = new (first) NestEntry{};
  slot->marks = NestEntry::POOL_HEAD;
  return slot;
}

}  // namespace

NestEntry& top(Analysis& a) { return *a.nest_top; }

void open_entry(Analysis& a, uint8_t phase, uint8_t allow) {
  nest_push(a);
  top(a).phase = phase;
  top(a).allow = allow;
}

void put_struct(Analysis& a) {
  const NestEntry& e = *a.nest_top;
  wrk_put_struct(
      a.run.files.workfile, e.rec_pos,
      {node_ref(e.node), static_cast<int32_t>(e.link_pos), e.n_indent, e.n_block, e.n_empty});
}

// The element names the innermost entry's node too, so a closing element has to be put before that
// entry is popped.
void put_element(Analysis& a, uint8_t kind) {
  wrk_put_element(a.run.files.workfile, {kind, node_ref(a.nest_top->node), node_ref(a.cur_node)});
}

void at_least_one_block(NestEntry& e) {
  if (e.n_block == 0) e.n_block = 1;
}

// branch_add comes first, as it finds the parent through the branch still on top. The branch
// leaves by nest_drop, since nest_pop would compare it with the widest child instead of summing.
void close_branch(Analysis& a) {
  branch_add(a);
  put_struct(a);
  nest_drop(a);
}

void add_count(Analysis& a, NestEntry& e, uint16_t NestEntry::*count, uint16_t more) {
  uint16_t& n = e.*count;
  // With n at 65530 and more at 10 the bound is 65525, so the count ends at 65535 instead of
  // wrapping to 4.
  if (n <= kCountMax - more) {
    n = static_cast<uint16_t>(n + more);
    return;
  }
  n = kCountMax;
  if (a.run.ctx.run_status == kStatusOpen) return;
  print_fmt(a.run.con, text(Text::kTooWide), static_cast<long>(e.begin_line),
            e.node != nullptr ? e.node->text : "");
  a.run.ctx.run_status = kStatusOpen;
}

uint8_t top_id(const Analysis& a) { return a.nest_top->node ? a.nest_top->node->id : 0; }
uint8_t top_kind(const Analysis& a) { return a.nest_top->node ? a.nest_top->node->kind : 0; }

void nest_push(Analysis& a) {
  wrk_flush(a.run.files.workfile);
  NestEntry* e = take_slot(a);
  e->pool_limit = a.nest_limit;
  e->parent = a.nest_top;
  e->node = a.cur_node;
  e->rec_pos = a.run.files.workfile.pos;
  e->begin_line = a.line_no;
  e->depth = e->parent->depth;
  a.nest_top = e;
  // This first record has zero counts and holds the place that later puts overwrite.
  put_struct(a);
  if (a.fscan_on) fscan_struct_begin(a, *e);
}

void nest_pop(Analysis& a) {
  put_struct(a);
  NestEntry& e = top(a);
  NestEntry& p = *e.parent;
  if (a.fscan_on) fscan_struct_end(a, e);
  // the widest child wins; on a tie the earlier one stays
  int64_t w = width_of(a.run.settings, e.n_indent, e.n_block, e.n_empty);
  // The three counts move as a set, so the parent describes one real child and not a mix of
  // maxima.
  if (p.max_width < w) {
    p.n_indent = e.n_indent;
    p.n_block = e.n_block;
    p.n_empty = e.n_empty;
    p.max_width = w;
  }
  nest_drop(a);
}

void nest_drop(Analysis& a) {
  NestEntry* e = a.nest_top;
  a.nest_top = e->parent;
  a.nest_limit = a.nest_top->pool_limit;
  if (e->marks & NestEntry::POOL_HEAD) {
    std::free(e);
    // The parent of a pool head is the last slot of its own pool or nest_root, so no slot follows
    // it; a limit equal to the top makes the next push allocate.
    a.nest_limit = a.nest_top;
  }
}

// Going from the top down, a pool's head is the last of its entries to be visited, so freeing
// there leaves no entry of that pool to read. A second call finds a null top and does nothing.
void nest_release(Analysis& a) {
  for (NestEntry* e = a.nest_top; e != nullptr && e != &a.nest_root;) {
    NestEntry* parent = e->parent;
    if (e->marks & NestEntry::POOL_HEAD) std::free(e);
    e = parent;
  }
  a.nest_top = nullptr;
}

Analysis::~Analysis() { nest_release(*this); }

void branch_add(Analysis& a) {
  NestEntry& e = top(a);
  NestEntry& p = *e.parent;
  add_count(a, p, &NestEntry::n_indent, e.n_indent);
  add_count(a, p, &NestEntry::n_block, e.n_block);
  add_count(a, p, &NestEntry::n_empty, e.n_empty);
}

namespace {

// One level deeper for a structure that widens the drawing.
void count_depth(Analysis& a, NestEntry& e) {
  // The depth was copied from the parent at the push. Only the step from 1000 to 1001 reports;
  // deeper entries pass the limit silently.
  if (++e.depth != kMaxDepth + 1 || a.run.ctx.run_status == kStatusOpen) return;
  print_fmt(a.run.con, text(Text::kTooDeep), static_cast<long>(e.begin_line),
            e.node != nullptr ? e.node->text : "", static_cast<long long>(kMaxDepth));
  a.run.ctx.run_status = kStatusOpen;
}

}  // namespace

void struct_begin(Analysis& a) {
  switch (a.cur_node->kind) {
    case kKindBlock:
      open_entry(a, NestEntry::PHASE_BODY, NestEntry::ALLOW_END | NestEntry::ALLOW_BEGIN);
      break;
    case kKindIf:
    case kKindSwitch:
    case kKindLoop:
      // Until its header is complete, such a structure accepts only a form token, neither a nested
      // structure nor an end.
      open_entry(a, NestEntry::PHASE_HEADER, NestEntry::ALLOW_FORM);
      count_depth(a, top(a));
      break;
    case kKindDoLoop:
      // the body of a do loop begins at once
      open_entry(a, NestEntry::PHASE_BODY, NestEntry::ALLOW_FORM | NestEntry::ALLOW_END |
                                               NestEntry::ALLOW_BEGIN);
      count_depth(a, top(a));
      put_element(a, kElemBody);
      break;
    default:
      nest_push(a);
      std::fputs("qxsablka : Fehler 99\n", stdout);
  }
}

}  // namespace kelt
