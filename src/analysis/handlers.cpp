#include "analysis/handlers.h"

#include "analysis/cond_groups.h"
#include "analysis/nesting.h"
#include "analysis/node_ids.h"
#include "base/context.h"
#include "base/messages.h"

namespace kelt {
namespace {

constexpr uint8_t kInitializer = 0x01;  // stmt_flags: a '=' in this statement
constexpr uint8_t kHookOn = 0x01;
constexpr uint8_t kHookHeld = 0x02;  // an enabled watch waits behind a directive
constexpr NodeName kNone = kNodeCount;

// The innermost entry as the handlers tell it apart. ORDER ROWS: kReactions
// has one line per row in this order.
enum Row : uint8_t {
  kRowRoot,        // nest_root, an if in its header, an elsif's else branch
  kRowBlock,
  kRowSwitchOpen,  // its body brace has been passed over
  kRowSwitchShut,  // before its body brace, or after its end
  kRowLoopBody,    // a for or while loop with its body open
  kRowLoopHead,    // a for or while loop in its header
  kRowMacroBody,   // a control macro with its body open
  kRowDoDone,      // a do loop whose while condition has closed
  kRowDoWait,      // any other do loop
  kRowThenDone,    // a then branch whose statement or inner structure has ended
  kRowThenOpen,    // any other then branch
  kRowElse,
  kRowCase,        // a case or default branch
  kRowCount
};

// What a handler does for one row: the node it continues with (kNone: it
// rejects or returns 0), the marks it clears, the else watch it installs,
// and the post-action that node runs in place of its own (none: its own).
struct Reaction {
  NodeName next = kNone;
  uint8_t clear = 0;
  Watch watch = nullptr;
  Handler after = nullptr;
};

struct RowReactions {
  Reaction brace_end;   // test_brace_end: a '}' outside an initializer
  Reaction stme_end;    // test_stme_end: a ';'
  Reaction contx_end;   // test_contx_end: after an end at a '}' or a switch end
  Reaction contx_stme;  // test_contx_stme: after an end at a ';'
  Reaction nest_end;    // test_nest_end: after an if end at a '}'
  // test_contx_stme while a token the else watch held back waits: the if
  // the watch ended counts as a statement ended by ';'
  Reaction held_end;
};

constexpr uint8_t OPENED = NestEntry::OPENED;
constexpr uint8_t STMT_DONE = NestEntry::STMT_DONE;

// ORDER ROWS. Columns: test_brace_end, test_stme_end, test_contx_end,
// test_contx_stme, test_nest_end, test_contx_stme with a token held back.
const RowReactions kReactions[kRowCount] = {
    // root
    {{kUnrelEnd}, {}, {}, {}, {kUnrelEnd}, {}},
    // block
    {{kBlockEnd}, {}, {}, {}, {kBlockEnd}, {}},
    // switch open; it takes a held-back token as it stands
    {{kSwitchEndBrace, OPENED}, {}, {kSwitchEndBrace, OPENED}, {kSwitchEndSemi, OPENED},
     {kSwitchEndSemi, OPENED}, {}},
    // switch shut
    {{kUnrelEnd}, {}, {}, {}, {kBlockEnd}, {}},
    // loop body; a '}' that ends a braceless body belongs to the structure
    // around the loop too
    {{kLoopEndBrace}, {kLoopEndSemi}, {kLoopEndBrace}, {kLoopEndSemi},
     {kLoopEndBrace, 0, nullptr, test_nest_end}, {kLoopEndSemi}},
    // loop header
    {{kUnrelEnd}, {}, {}, {}, {kUnrelEnd}, {}},
    // control macro: as a loop body, and a '}' that meets its body before
    // any ';' (a statement macro without its ';' taken for one) ends the
    // structure around it too
    {{kLoopEndBrace, 0, nullptr, test_nest_end}, {kLoopEndSemi}, {kLoopEndBrace}, {kLoopEndSemi},
     {kLoopEndBrace, 0, nullptr, test_nest_end}, {kLoopEndSemi}},
    // do loop, condition closed
    {{kUnrelEnd}, {kDoloopEndSemi}, {}, {}, {kUnrelEnd}, {}},
    // do loop
    {{kUnrelEnd}, {}, {}, {}, {kUnrelEnd}, {}},
    // then, done
    {{kFiEnd3, STMT_DONE}, {kNone, 0, test_else_end}, {kNone, 0, test_else_contx},
     {kNone, 0, test_else_end}, {kFiEnd3, STMT_DONE}, {kNone, 0, test_else_end}},
    // then, open; test_nest_end comes here only after the '}' has closed the
    // structure that was the then branch's content, so that if ends with it too
    {{kUnrelEnd}, {kNone, 0, test_else_end}, {kNone, 0, test_else_contx},
     {kNone, 0, test_else_end}, {kFiEnd3, STMT_DONE}, {kNone, 0, test_else_end}},
    // else
    {{kUnrelEnd}, {kFiEndSemi}, {kFiEnd2}, {kFiEndSemi}, {kFiEnd1}, {kFiEndSemi}},
    // case
    {{kSwitchEndBrace}, {}, {}, {}, {kSwitchEndBrace}, {}},
};

Row innermost_row(const Analysis& a) {
  const NestEntry& e = *a.nest_top;
  bool body = e.phase == NestEntry::PHASE_BODY;
  switch (top_id(a)) {
    case kIdBlock:
      return kRowBlock;
    case kIdSwitch:
      return e.marks & OPENED ? kRowSwitchOpen : kRowSwitchShut;
    case kIdFor:
    case kIdWhile:
      return body ? kRowLoopBody : kRowLoopHead;
    case kIdMacro:
      return body ? kRowMacroBody : kRowLoopHead;
    case kIdDo:
      return e.marks & NestEntry::COND_DONE ? kRowDoDone : kRowDoWait;
    case kIdThen:
      return e.marks & STMT_DONE ? kRowThenDone : kRowThenOpen;
    case kIdElse:
      return kRowElse;
    case kIdCase:
    case kIdDefault:
      return kRowCase;
    default:
      return kRowRoot;
  }
}

void install_watch(Analysis& a, Watch watch) {
  a.hook_fn = watch;
  a.hook_flags = kHookOn;
  a.nest_top->marks |= STMT_DONE;
}

void stop_watch(Analysis& a) { a.hook_flags &= static_cast<uint8_t>(~kHookOn); }

// Applies the reaction of the innermost row and returns it.
const Reaction& react(Analysis& a, Reaction RowReactions::*column) {
  const Reaction& r = kReactions[innermost_row(a)].*column;
  a.nest_top->marks &= static_cast<uint8_t>(~r.clear);
  if (r.watch) install_watch(a, r.watch);
  return r;
}

// A predicate that redirects its node by the innermost row: accepts, with
// the node it stands for set, when the row names a node; rejects otherwise.
uint16_t redirect_by_row(Analysis& a, SynNode& n, Reaction RowReactions::*column) {
  const Reaction& r = react(a, column);
  if (r.next == kNone) return 1;
  SynNode* next = &node(r.next);
  redirect_of(a, n) = next;
  a.after_node = r.after ? next : nullptr;
  a.after_fn = r.after;
  return 0;
}

// The token the else watch held back waits while the ends it brought about
// run outward; the cursor stays before it.
bool token_held(const Analysis& a) { return a.held_token != nullptr; }

// Replays the held-back token: to the else watch just installed, which
// judges it as it stands, or else with its predicate and redirect run in
// the context it falls into now.
uint16_t replay_held(Analysis& a, bool to_watch) {
  SynNode* held = a.held_token;
  a.held_token = nullptr;
  if (!to_watch) {
    Handler h = handler_of(a, *held);
    if ((held->match_flags & kPredicate) && h) h(a, *held);
    held = resolved(a, held);
  }
  a.cur_node = held;
  return 1;
}

// A post-action that continues with the node of the innermost row; where
// the row names none, a held-back token is replayed.
uint16_t continue_by_row(Analysis& a, const char* name, Reaction RowReactions::*column) {
  trace_handler(a, name);
  const Reaction& r = react(a, column);
  if (r.next == kNone) return token_held(a) ? replay_held(a, r.watch != nullptr) : 0;
  a.cur_node = &node(r.next);
  a.after_node = r.after ? a.cur_node : nullptr;
  a.after_fn = r.after;
  return 1;
}

bool in_initializer(const Analysis& a) { return a.stmt_flags & kInitializer; }

// Ends the if of the watch at the current token, which is held back as the
// successor-list node it matched, before its redirect.
void end_watched_if(Analysis& a) {
  a.held_token = a.match_node;
  a.cur_node = &node(kFiEndSemi2);
}

// The else watch: an else lets the if go on; comments, tabs, directives,
// blanks and line ends keep it waiting; any other token ends the if and is
// held back to be replayed.
void watch_else(Analysis& a, const char* name) {
  trace_handler(a, name);
  SynNode& cur = *a.cur_node;
  switch (cur.id) {
    case kIdElse:
      break;
    case kIdComment:
    case kIdLineComment:
    case kIdTab:
    case kIdDirective:
      return;
    case kIdText: {
      char c = *a.src_pos;
      if (c == ' ' || (class_of(c) & kClassControl)) return;
      end_watched_if(a);
      break;
    }
    default:
      if (a.nest_top->marks & STMT_DONE) {
        end_watched_if(a);
        a.nest_top->marks &= static_cast<uint8_t>(~STMT_DONE);
      }
  }
  stop_watch(a);
}

}  // namespace

uint16_t test_brace_beg(Analysis& a, SynNode& n) {
  if (in_initializer(a)) {
    ++a.init_braces;
    return 1;
  }
  NestEntry& e = *a.nest_top;
  if (top_id(a) == kIdSwitch && !(e.marks & OPENED)) {
    // the first brace after a switch header opens its body and is passed over
    e.marks |= OPENED;
    redirect_of(a, n) = &node(kSkipBrace);
  } else {
    redirect_of(a, n) = &node(kBlockBeg);
  }
  return 0;
}

uint16_t test_brace_end(Analysis& a, SynNode& n) {
  if (in_initializer(a)) {
    if (a.init_braces > 0) --a.init_braces;
    return 1;
  }
  return redirect_by_row(a, n, &RowReactions::brace_end);
}

uint16_t test_paren_end(Analysis& a, SynNode& n) {
  NestEntry& e = *a.nest_top;
  switch (top_id(a)) {
    case kIdIf:
      if (--e.paren_depth != 0) return 1;
      a.cond_next = &node(kThenForm);
      break;
    case kIdFor:
    case kIdWhile:
      if (--e.paren_depth != 0 || e.phase != NestEntry::PHASE_HEADER) return 1;
      a.cond_next = &node(kLoopBody);
      break;
    case kIdDo:
      // a do loop counts its ')' only from its while on
      if ((e.marks & OPENED) && --e.paren_depth == 0) {
        e.marks &= static_cast<uint8_t>(~OPENED);
        e.marks |= NestEntry::COND_DONE;
      }
      return 1;
    default:
      return 1;
  }
  redirect_of(a, n) = &node(kCondEnd);
  return 0;
}

uint16_t test_stme_end(Analysis& a, SynNode& n) {
  uint16_t result = redirect_by_row(a, n, &RowReactions::stme_end);
  a.stmt_flags = 0;
  return result;
}

uint16_t test_while_beg(Analysis& a, SynNode& n) {
  redirect_of(a, n) = &node(top_id(a) == kIdDo ? kDoloopWhile : kLoopBeg);
  return 0;
}

uint16_t test_do_beg(Analysis& a, SynNode& n) {
  uint8_t id = top_id(a);
  redirect_of(a, n) = &node(id == kIdFor || id == kIdWhile ? kLoopBody : kDoloopBeg);
  return 0;
}

uint16_t mark_assign(Analysis& a, SynNode&) {
  a.stmt_flags |= kInitializer;
  a.init_braces = 0;
  return 0;
}

uint16_t count_paren(Analysis& a, SynNode&) {
  NestEntry& e = *a.nest_top;
  // a do loop counts its '(' only from its while on, as its ')'
  if (top_id(a) != kIdDo || (e.marks & OPENED)) ++e.paren_depth;
  return 0;
}

// Modern C: a '}' that closes no brace of the initializer ends it (the '='
// of an enum) and is then matched as any '}' outside one.
uint16_t test_brace_end_modern(Analysis& a, SynNode& n) {
  if (in_initializer(a) && a.init_braces == 0) {
    a.stmt_flags &= static_cast<uint8_t>(~kInitializer);
  }
  return test_brace_end(a, n);
}

// Modern C: a '=' inside an initializer keeps its brace count, so that the
// braces of a designated initializer stay text.
uint16_t mark_assign_modern(Analysis& a, SynNode& n) {
  return in_initializer(a) ? 0 : mark_assign(a, n);
}

// Modern C: a '#' that is the first character of its line other than blanks
// and tabs begins a directive, whose text is matched against dir_list, or
// against skip_list when it leads into a skipped branch of an #if group. An
// enabled else watch is held until the directive or the skipped lines end:
// neither is a statement.
uint16_t test_directive_beg(Analysis& a, SynNode&) {
  // backwards, so that a '#' behind other text costs only the blanks before it
  for (const char* p = a.src_pos; p != a.run.ctx.line_buf; --p)
    if (!is_blank(p[-1])) return 1;
  a.succ_list = cond_directive(a, a.src_pos + 1) ? skip_list : dir_list;
  if (a.hook_flags & kHookOn) a.hook_flags = kHookHeld;
  return 0;
}

// In a directive, at a blank run or a line end: a line end with nothing but
// blanks and tabs before it ends the directive, unless the line ends in a
// backslash (the character right before the line end). In a skipped branch
// every line is read so, up to the directive that ends it.
uint16_t test_directive_end(Analysis& a, SynNode&) {
  const char* p = a.src_pos;
  while (is_blank(*p)) ++p;
  if (*p != '\n' || cond_skipping(a)) return 0;
  bool continued = p != a.run.ctx.line_buf && p[-1] == kEscape;
  if (continued) return 0;
  a.succ_list = a.code_list;
  if (a.hook_flags & kHookHeld) a.hook_flags = kHookOn;
  return 0;
}

uint16_t cont_cond(Analysis& a, SynNode&) {
  trace_handler(a, "cont_cond");
  // a '=' inside the condition does not make the following brace text
  a.stmt_flags = 0;
  a.cur_node = a.cond_next;
  return 1;
}

// The if that the else watch ended was the statement of the structure
// around it: that structure goes on as after a ';' before the held-back
// token is replayed.
uint16_t cont_fi(Analysis& a, SynNode& n) {
  trace_handler(a, "cont_fi");
  return test_contx_stme(a, n);
}

uint16_t test_contx_end(Analysis& a, SynNode&) {
  return continue_by_row(a, "test_contx_end", &RowReactions::contx_end);
}

uint16_t test_contx_stme(Analysis& a, SynNode&) {
  return continue_by_row(a, "test_contx_stme",
                         token_held(a) ? &RowReactions::held_end : &RowReactions::contx_stme);
}

uint16_t test_nest_end(Analysis& a, SynNode&) {
  return continue_by_row(a, "test_nest_end", &RowReactions::nest_end);
}

void trace_handler(Analysis& a, const char* name) {
  if (a.run.ctx.trace_flags & 0x01) print_trace(a.run.con, "qxsidori : %s\n", name);
}

uint16_t post_action(Analysis& a, SynNode& n) {
  Handler h = &n == a.after_node ? a.after_fn : handler_of(a, n);
  a.after_node = nullptr;
  return h ? h(a, n) : 0;
}

uint16_t test_else_end(Analysis& a) {
  watch_else(a, "test_else_end");
  return 0;
}

uint16_t test_else_contx(Analysis& a) {
  watch_else(a, "test_contx_stme");
  return 0;
}

}  // namespace kelt
