#include "analysis/control_macro.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "analysis/analyse.h"
#include "analysis/c_keywords.h"
#include "analysis/handlers.h"
#include "analysis/nest_entry.h"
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
  // the statement's first token, a name: its workfile offset and length
  int64_t name_pos = 0;
  int64_t name_len = 0;
  // the arguments of a name at its '(': they run from args_pos to args_end
  bool in_args = false;
  int64_t args_pos = 0;
  int64_t args_end = 0;
  uint8_t saved_flags = 0;  // stmt_flags at the ')', given back to a non-macro
  Watch handover = nullptr;  // the watch a ';' installed while this one ran
  // a control macro found: its text from the name on, taken from the
  // workfile, and the token that told, held back
  char text[kTextMax] = {};
  int64_t text_len = 0;
  int64_t args_at = 0;
  int64_t rest_at = 0;
  SynNode* held = nullptr;
};

MacroScan scan;

void set_stmt(Stmt s) {
  scan.stmt = s;
  macro_text_due = macro_on && s != Stmt::kOther;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The keywords that begin a statement as a name does.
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

// A word that begins a statement: a name, or return, break, continue, goto;
// no other keyword ('int n;' is a declaration).
bool begins_statement(const char* word) {
  const char* end = word;
  while (is_name_char(*end)) ++end;
  std::string_view w(word, static_cast<size_t>(end - word));
  return !is_c_keyword(w) || listed(std::begin(kStatementWords), std::end(kStatementWords), w);
}

void take_name(const char* text, const char* at, const char* end) {
  const char* p = at;
  while (p < end && is_name_char(*p)) ++p;
  set_stmt(Stmt::kName);
  scan.name_pos = wrk_text_pos() + (at - text);
  scan.name_len = p - at;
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

Verdict verdict_of(const SynNode& n) {
  if (n.id == kIdText) return text_verdict(ctx.src_pos);
  for (const IdVerdict& v : kVerdicts)
    if (v.id == n.id) return v.verdict;
  return Verdict::kNone;
}

// Only blanks and line ends stand between the name and its '(' (a comment
// there makes the statement none).
bool name_then_args() {
  for (int64_t i = scan.name_len; i < scan.args_at; ++i)
    if (!is_space(scan.text[i])) return false;
  return true;
}

// The name and its arguments become the loop's head: their text leaves the
// pending text, the token is held back, and macro_beg opens the loop.
bool open_macro() {
  if (!(ctx.nest_top->allow & NestEntry::ALLOW_BEGIN)) return false;
  int64_t n = wrk_take_text(scan.name_pos, scan.text);
  if (n < 0) return false;
  scan.text_len = n;
  scan.args_at = scan.args_pos - scan.name_pos;
  scan.rest_at = scan.args_end - scan.name_pos;
  if (!name_then_args() || not_macro_name()) {
    wrk_put_text(scan.text, n);
    return false;
  }
  scan.held = ctx.cur_node;
  ctx.cur_node = &node(kMacroBeg);
  return true;
}

// The watch ends; one that a ';' installed meanwhile takes over.
void end_watch() {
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

}  // namespace

// After the loop body has begun: the text between the arguments and the
// held token (comments) goes into the body, then the token is processed.
uint16_t cont_macro_body(SynNode&) {
  trace_handler("cont_macro_body");
  const char* p = scan.text + scan.rest_at;
  const char* end = scan.text + scan.text_len;
  while (p < end && is_space(*p)) ++p;
  wrk_put_text(p, end - p);
  ctx.cur_node = scan.held;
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
  set_stmt(Stmt::kFresh);
  scan.parens = 0;
  scan.in_args = false;
  scan.saved_flags = 0;
}

void macro_structure_done(const SynNode& n) {
  macro_stmt_end();
  if (n.id == kIdCase) set_stmt(Stmt::kCase);
  if (n.id == kIdDefault) set_stmt(Stmt::kDefault);
}

void macro_reset() {
  scan = MacroScan{};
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
    scan.args_pos = wrk_text_pos();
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
      scan.args_end = wrk_text_pos() + 1;
      scan.saved_flags = ctx.stmt_flags;
      ctx.stmt_flags = 0;
      ctx.hook_fn = watch_body;
      ctx.hook_flags = kHookOn;
    }
  }
  return result;
}

// A ';' ends the statement. The watch still sees it, and ends there; an else
// watch that the ';' installs begins behind it.
uint16_t test_stme_end_macro(SynNode& n) {
  bool watched = watching();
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

uint16_t cont_macro(SynNode&) {
  trace_handler("cont_macro");
  wrk_put_text(scan.text, scan.name_len);
  wrk_flush();
  wrk_put_text(scan.text + scan.args_at, scan.rest_at - scan.args_at);
  ctx.cur_node = &node(kMacroBody);
  return 1;
}

}  // namespace kelt
