#include "analysis/control_macro.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "analysis/analyse.h"
#include "analysis/c_keywords.h"
#include "analysis/handlers.h"
#include "analysis/nest_entry.h"
#include "analysis/nesting.h"
#include "analysis/node_ids.h"
#include "run/context.h"
#include "workfile/function_index.h"
#include "workfile/workfile.h"

namespace kelt {

bool macro_on = false;
bool macro_text_due = false;

namespace {

RunCtx& ctx = run_ctx;

constexpr uint8_t kHookOn = 0x01;
constexpr int64_t kTextMax = kLineBufSize - kHeaderSize;

// Names that take parentheses without being control macros besides the
// keywords of C ('return (u32)x;') and the names that begin with two
// underscores.
constexpr std::string_view kNotMacros[] = {"asm", "defined"};

// How far the statement has come: nothing yet; its first token is a name
// (and nothing follows it yet); the label of a case, up to its colon; a
// default label, whose colon may follow; anything else, which needs no more
// looking at.
enum class Stmt : uint8_t { kFresh, kName, kCase, kDefault, kOther };

using Watch = uint16_t (*)();

struct MacroScan {
  Stmt stmt = Stmt::kFresh;
  int64_t parens = 0;  // the statement's open parentheses
  // the statement's first token, a name, held in the workfile's pending
  // text: its length and line
  int64_t name_len = 0;
  int64_t name_line = 0;
  // the arguments of a name at its '(', from the name on: they run from
  // args_at to rest_at; whether they hold a ';'
  bool in_args = false;
  bool args_semi = false;
  // the statement follows the '}' of a do loop's block: a name, its
  // arguments and a ';' end the loop as its while does
  bool do_foot = false;
  uint8_t saved_flags = 0;  // stmt_flags at the ')', given back to a non-macro
  Watch handover = nullptr;  // the watch a ';' installed while this one ran
  // a control macro found: its text from the name on, taken from the
  // workfile, the token that told, held back as the successor list matched
  // it, and the line marks before its head
  char text[kTextMax] = {};
  int64_t text_len = 0;
  int64_t args_at = 0;
  int64_t rest_at = 0;
  SynNode* held = nullptr;
  uint8_t line_marks = 0;
};

MacroScan scan;

// The candidate's text is no longer held once it can be none.
void drop_candidate() {
  scan.in_args = false;
  scan.do_foot = false;
  wrk_hold_text(-1);
}

bool watching();

// The name stays held up to its arguments' end and while the token behind
// them is awaited; the arguments' text is looked at too, for statement
// keywords.
void set_stmt(Stmt s) {
  scan.stmt = s;
  if (s != Stmt::kName && !scan.in_args && !watching()) wrk_hold_text(-1);
  macro_text_due = macro_on && (s != Stmt::kOther || scan.in_args);
}

// Blanks, tabs, line ends and the other control characters, form feeds
// among them, stand between tokens.
bool is_space(char c) { return c == ' ' || (class_of(c) & kClassControl); }

// The keywords that begin a statement as a name does; in the arguments
// they make the statement none.
constexpr std::string_view kStatementWords[] = {"return", "break", "continue", "goto"};

bool listed(const std::string_view* from, const std::string_view* to, std::string_view word) {
  return std::find(from, to, word) != to;
}

// The name, at the start of the text taken.
bool not_macro_name() {
  std::string_view name(scan.text, static_cast<size_t>(scan.name_len));
  return name.starts_with("__") || is_c_keyword(name) ||
         listed(std::begin(kNotMacros), std::end(kNotMacros), name);
}

bool statement_word(std::string_view w) {
  return listed(std::begin(kStatementWords), std::end(kStatementWords), w);
}

// A word that begins a statement: a name, or return, break, continue, goto;
// no other keyword ('int n;' is a declaration).
bool begins_statement(const char* word) {
  const char* end = word;
  while (is_name_char(*end)) ++end;
  std::string_view w(word, static_cast<size_t>(end - word));
  return !is_c_keyword(w) || statement_word(w);
}

void take_name(const char* text, const char* at, const char* end) {
  const char* p = at;
  while (p < end && is_name_char(*p)) ++p;
  set_stmt(Stmt::kName);
  wrk_hold_text(wrk_text_pos() + (at - text));
  scan.name_len = p - at;
  scan.name_line = ctx.line_no;
}

// Arguments that hold a statement keyword are none: the words of the text.
void note_args_text(const char* text, int64_t n) {
  const char* end = text + n;
  for (const char* p = text; p < end;) {
    const char* w = p;
    while (p < end && is_name_char(*p)) ++p;
    if (p == w) {
      ++p;
      continue;
    }
    if (is_name_start(*w) && statement_word(std::string_view(w, static_cast<size_t>(p - w)))) {
      drop_candidate();
      set_stmt(Stmt::kOther);
      return;
    }
  }
}

// What the token after the arguments tells: wait for the next one, a body
// follows (a control macro), or none does.
enum class Verdict : uint8_t { kWait, kBody, kNone };

struct IdVerdict {
  uint8_t id;
  Verdict verdict;
};

// By the id of the token; plain text tells by its first character, and
// every other token tells that no body follows.
constexpr IdVerdict kVerdicts[] = {
    {kIdComment, Verdict::kWait}, {kIdLineComment, Verdict::kWait}, {kIdTab, Verdict::kWait},
    {kIdDirective, Verdict::kWait}, {kIdBlock, Verdict::kBody},     {kIdIf, Verdict::kBody},
    {kIdSwitch, Verdict::kBody},    {kIdFor, Verdict::kBody},       {kIdWhile, Verdict::kBody},
    {kIdDo, Verdict::kBody},
};

Verdict text_verdict(const char* at) {
  char c = *at;
  if (c == ' ' || (class_of(c) & kClassControl)) return Verdict::kWait;
  return is_name_start(c) && begins_statement(at) ? Verdict::kBody : Verdict::kNone;
}

// A 'do' begins a do loop in the body, whatever it was matched as where
// the statement stood. Arguments that hold a ';' are a control macro only
// before a '{'.
Verdict verdict_of(const SynNode& n) {
  Verdict verdict = Verdict::kNone;
  if (n.id == kIdText) {
    verdict = text_verdict(ctx.src_pos);
  } else if (ctx.match_node == &node(kKwDo)) {
    verdict = Verdict::kBody;
  } else {
    for (const IdVerdict& v : kVerdicts)
      if (v.id == n.id) verdict = v.verdict;
  }
  bool braced = n.id == kIdBlock && n.group == kGroupBegin;
  return verdict == Verdict::kBody && scan.args_semi && !braced ? Verdict::kNone : verdict;
}

// Only blanks and line ends stand between the name and its '(' (a comment
// there makes the statement none).
bool name_then_args() {
  for (int64_t i = scan.name_len; i < scan.args_at; ++i)
    if (!is_space(scan.text[i])) return false;
  return true;
}

// The name and its arguments leave the pending text for scan.text when they
// make a head; false, leaving the text, when they do not.
bool take_head() {
  int64_t n = wrk_take_text(wrk_held_pos(), scan.text);
  if (n < 0) return false;
  scan.text_len = n;
  if (!name_then_args() || not_macro_name()) {
    wrk_put_text(scan.text, n);
    return false;
  }
  return true;
}

// The name and its arguments become the loop's head: their text leaves the
// pending text, the token is held back, and macro_beg opens the loop.
bool open_macro() {
  if (!(ctx.nest_top->allow & NestEntry::ALLOW_BEGIN) || !take_head()) return false;
  scan.held = ctx.match_node;
  scan.line_marks = ctx.line_marks;
  ctx.cur_node = &node(kMacroBeg);
  return true;
}

// The watch ends; one that a ';' installed meanwhile takes over.
void end_watch() {
  drop_candidate();
  ctx.hook_flags = 0;
  if (scan.handover != nullptr) {
    ctx.hook_fn = scan.handover;
    ctx.hook_flags = kHookOn;
    scan.handover = nullptr;
  }
}

// The watch after the arguments: blanks, line ends, comments and
// directives keep it waiting; the next token decides.
uint16_t watch_body() {
  Verdict v = verdict_of(*ctx.cur_node);
  if (v == Verdict::kWait) return 0;
  if (v == Verdict::kNone || !open_macro()) ctx.stmt_flags |= scan.saved_flags;
  end_watch();
  return 0;
}

bool watching() { return ctx.hook_fn == watch_body && (ctx.hook_flags & kHookOn); }

// The ';' behind the arguments of a name that follows a do loop's block:
// the name and arguments end the loop as its while and condition do, and
// the ';' as doloop_end_semi behind them.
bool close_do_foot(SynNode& n) {
  if (!take_head()) return false;
  scan.saved_flags = 0;
  n.target = &node(kDoloopMacro);
  return true;
}

}  // namespace

// After the loop body has begun: the text between the arguments and the
// held token (comments) goes into the body, then the token is processed as
// the successor list matched it, its predicate run inside the loop. The
// loop's head is no token of the line: the line keeps its marks.
uint16_t cont_macro_body(SynNode&) {
  trace_handler("cont_macro_body");
  const char* p = scan.text + scan.rest_at;
  const char* end = scan.text + scan.text_len;
  while (p < end && is_space(*p)) ++p;
  wrk_put_text(p, end - p);
  ctx.line_marks = scan.line_marks;
  SynNode* held = scan.held;
  if ((held->match_flags & kPredicate) && held->handler) held->handler(*held);
  if ((held->match_flags & kRedirect) && held->target) held = held->target;
  ctx.cur_node = held;
  return 1;
}

void macro_start() {
  macro_on = true;
  set_stmt(scan.stmt);
}

// Blanks and line ends do not count; a label's colon outside parentheses
// begins a statement behind it ('case 1:', 'out:'; the colon of a later
// default label is not copied).
void macro_note_text(const char* text, int64_t n) {
  // a ';' is copied behind its predicate, which began the next statement
  if (ctx.succ_list != ctx.code_list || (n == 1 && *text == ';')) return;
  if (scan.in_args) {
    note_args_text(text, n);
    return;
  }
  const char* end = text + n;
  for (const char* p = text; p < end;) {
    if (scan.stmt == Stmt::kCase) {
      const void* colon = scan.parens == 0 ? std::memchr(p, ':', static_cast<size_t>(end - p)) : nullptr;
      if (colon == nullptr) return;
      set_stmt(Stmt::kFresh);
      p = static_cast<const char*>(colon) + 1;
      continue;
    }
    while (p < end && is_space(*p)) ++p;
    if (p == end) return;
    if (scan.stmt == Stmt::kDefault) {
      if (*p == ':') ++p;
      set_stmt(Stmt::kFresh);
    } else if (scan.stmt == Stmt::kFresh && is_name_start(*p)) {
      take_name(text, p, end);
      p += scan.name_len;
    } else if (scan.stmt == Stmt::kName && *p == ':') {
      set_stmt(Stmt::kFresh);
      ++p;
    } else {
      set_stmt(Stmt::kOther);
      return;
    }
  }
}

void macro_stmt_end() {
  drop_candidate();
  set_stmt(Stmt::kFresh);
  scan.parens = 0;
  scan.args_semi = false;
  scan.saved_flags = 0;
}

// The '}' that ends a do loop's block, before its while, begins the
// statement that may end the loop.
void macro_structure_done(const SynNode& n) {
  macro_stmt_end();
  if (n.id == kIdCase) set_stmt(Stmt::kCase);
  if (n.id == kIdDefault) set_stmt(Stmt::kDefault);
  bool block_end = n.group == kGroupEnd && n.kind == kKindBlock;
  scan.do_foot = block_end && top_id() == kIdDo && !(ctx.nest_top->marks & NestEntry::OPENED);
}

void macro_reset() {
  scan = MacroScan{};
  wrk_hold_text(-1);
  macro_on = false;
  macro_text_due = false;
}

// A '(' right behind a statement's first name, inside a structure, opens
// the arguments of what may be a control macro; the name is looked at when
// a body follows them.
uint16_t count_paren_macro(SynNode& n) {
  if (scan.stmt == Stmt::kName && scan.parens == 0 && ctx.nest_top != &nest_root &&
      ctx.hook_flags == 0) {
    scan.in_args = true;
    scan.args_at = wrk_held_len();
  } else if (scan.parens == 0) {
    scan.do_foot = false;
  }
  if (scan.stmt != Stmt::kCase) set_stmt(Stmt::kOther);
  ++scan.parens;
  return count_paren(n);
}

// The ')' that closes those arguments starts the watch on the next token.
// As behind the condition of a while, a '=' inside them does not make a
// following brace text.
uint16_t test_paren_end_macro(SynNode& n) {
  uint16_t result = test_paren_end(n);
  if (scan.parens > 0 && --scan.parens == 0 && scan.in_args) {
    scan.in_args = false;
    if (result != 0 && ctx.hook_flags == 0) {
      scan.rest_at = wrk_held_len() + 1;
      scan.saved_flags = ctx.stmt_flags;
      ctx.stmt_flags = 0;
      ctx.hook_fn = watch_body;
      ctx.hook_flags = kHookOn;
    } else {
      drop_candidate();
    }
    set_stmt(scan.stmt);
  }
  return result;
}

// A ';' ends the statement, but not inside the arguments, where it is text
// that ends an initializer as before. The watch still sees it, and ends
// there; an else watch that the ';' installs begins behind it. Behind a do
// loop's block it ends the loop.
uint16_t test_stme_end_macro(SynNode& n) {
  if (scan.in_args) {
    scan.args_semi = true;
    ctx.stmt_flags = 0;
    return 1;
  }
  bool watched = watching();
  if (watched && scan.do_foot && close_do_foot(n)) return 0;
  macro_stmt_end();
  uint16_t result = test_stme_end(n);
  if (watched) {
    bool installed = (ctx.hook_flags & kHookOn) && ctx.hook_fn != watch_body;
    scan.handover = installed ? ctx.hook_fn : nullptr;
    ctx.hook_fn = watch_body;
    ctx.hook_flags = kHookOn;
  }
  return result;
}

// The name, as a text record of its own, then the arguments.
void put_head(int64_t args_end) {
  wrk_put_text(scan.text, scan.name_len);
  wrk_flush();
  wrk_put_text(scan.text + scan.args_at, args_end - scan.args_at);
}

// The loop is reported open at the line of its name.
uint16_t cont_macro(SynNode&) {
  trace_handler("cont_macro");
  ctx.nest_top->begin_line = scan.name_line;
  put_head(scan.rest_at);
  ctx.cur_node = &node(kMacroBody);
  return 1;
}

// The name and the arguments, with what followed them, stand for the while
// and its condition; the ';' then ends the loop as behind a while.
uint16_t cont_do_macro(SynNode&) {
  trace_handler("cont_do_macro");
  put_head(scan.text_len);
  ctx.cur_node = &node(kDoloopEndSemi);
  return 1;
}

}  // namespace kelt
