#include "analysis/control_macro.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "analysis/analyse.h"
#include "analysis/analysis_state.h"
#include "analysis/c_keywords.h"
#include "analysis/handlers.h"
#include "analysis/nest_entry.h"
#include "analysis/nesting.h"
#include "analysis/node_ids.h"
#include "base/context.h"
#include "workfile/function_index.h"
#include "workfile/workfile.h"

namespace kelt {

namespace {

constexpr uint8_t kHookOn = 0x01;

// Names that take parentheses without being control macros besides the
// keywords of C ('return (u32)x;') and the names that begin with two
// underscores.
constexpr std::string_view kNotMacros[] = {"asm", "defined"};

// The candidate's text is no longer held once it can be none.
void drop_candidate(Analysis& a) {
  a.macro.in_args = false;
  a.macro.do_foot = false;
  wrk_hold_text(a.run.files.workfile, -1);
}

bool watching(Analysis& a);

// The name stays held up to its arguments' end and while the token behind
// them is awaited; the arguments' text is looked at too, for statement
// keywords.
void set_stmt(Analysis& a, Stmt s) {
  a.macro.stmt = s;
  if (s != Stmt::kName && !a.macro.in_args && !watching(a)) wrk_hold_text(a.run.files.workfile, -1);
  a.macro.text_due = a.macro.on && (s != Stmt::kOther || a.macro.in_args);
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
bool not_macro_name(Analysis& a) {
  std::string_view name(a.macro.text, static_cast<size_t>(a.macro.name_len));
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

void take_name(Analysis& a, const char* text, const char* at, const char* end) {
  const char* p = at;
  while (p < end && is_name_char(*p)) ++p;
  set_stmt(a, Stmt::kName);
  wrk_hold_text(a.run.files.workfile, wrk_text_pos(a.run.files.workfile) + (at - text));
  a.macro.name_len = p - at;
  a.macro.name_line = a.line_no;
}

// Arguments that hold a statement keyword are none: the words of the text.
void note_args_text(Analysis& a, const char* text, int64_t n) {
  const char* end = text + n;
  for (const char* p = text; p < end;) {
    const char* w = p;
    while (p < end && is_name_char(*p)) ++p;
    if (p == w) {
      ++p;
      continue;
    }
    if (is_name_start(*w) && statement_word(std::string_view(w, static_cast<size_t>(p - w)))) {
      drop_candidate(a);
      set_stmt(a, Stmt::kOther);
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
Verdict verdict_of(Analysis& a, const SynNode& n) {
  Verdict verdict = Verdict::kNone;
  if (n.id == kIdText) {
    verdict = text_verdict(a.src_pos);
  } else if (a.match_node == &node(kKwDo)) {
    verdict = Verdict::kBody;
  } else {
    for (const IdVerdict& v : kVerdicts)
      if (v.id == n.id) verdict = v.verdict;
  }
  bool braced = n.id == kIdBlock && n.group == kGroupBegin;
  return verdict == Verdict::kBody && a.macro.args_semi && !braced ? Verdict::kNone : verdict;
}

// Only blanks and line ends stand between the name and its '(' (a comment
// there makes the statement none).
bool name_then_args(Analysis& a) {
  for (int64_t i = a.macro.name_len; i < a.macro.args_at; ++i)
    if (!is_space(a.macro.text[i])) return false;
  return true;
}

// The name and its arguments leave the pending text for a.macro.text when they
// make a head; false, leaving the text, when they do not.
bool take_head(Analysis& a) {
  int64_t n = wrk_take_text(a.run.files.workfile, wrk_held_pos(a.run.files.workfile), a.macro.text);
  if (n < 0) return false;
  a.macro.text_len = n;
  if (!name_then_args(a) || not_macro_name(a)) {
    wrk_put_text(a.run.files.workfile, a.macro.text, n);
    return false;
  }
  return true;
}

// The name and its arguments become the loop's head: their text leaves the
// pending text, the token is held back, and macro_beg opens the loop.
bool open_macro(Analysis& a) {
  if (!(a.nest_top->allow & NestEntry::ALLOW_BEGIN) || !take_head(a)) return false;
  a.macro.held = a.match_node;
  a.macro.line_marks = a.line_marks;
  a.cur_node = &node(kMacroBeg);
  return true;
}

// The watch ends; one that a ';' installed meanwhile takes over.
void end_watch(Analysis& a) {
  drop_candidate(a);
  a.hook_flags = 0;
  if (a.macro.handover != nullptr) {
    a.hook_fn = a.macro.handover;
    a.hook_flags = kHookOn;
    a.macro.handover = nullptr;
  }
}

// The watch after the arguments: blanks, line ends, comments and
// directives keep it waiting; the next token decides.
uint16_t watch_body(Analysis& a) {
  Verdict v = verdict_of(a, *a.cur_node);
  if (v == Verdict::kWait) return 0;
  if (v == Verdict::kNone || !open_macro(a)) a.stmt_flags |= a.macro.saved_flags;
  end_watch(a);
  return 0;
}

bool watching(Analysis& a) { return a.hook_fn == watch_body && (a.hook_flags & kHookOn); }

// The ';' behind the arguments of a name that follows a do loop's block:
// the name and arguments end the loop as its while and condition do, and
// the ';' as doloop_end_semi behind them.
bool close_do_foot(Analysis& a, SynNode& n) {
  if (!take_head(a)) return false;
  a.macro.saved_flags = 0;
  redirect_of(a, n) = &node(kDoloopMacro);
  return true;
}

}  // namespace

// After the loop body has begun: the text between the arguments and the
// held token (comments) goes into the body, then the token is processed as
// the successor list matched it, its predicate run inside the loop. The
// loop's head is no token of the line: the line keeps its marks.
uint16_t cont_macro_body(Analysis& a, SynNode&) {
  trace_handler(a, "cont_macro_body");
  const char* p = a.macro.text + a.macro.rest_at;
  const char* end = a.macro.text + a.macro.text_len;
  while (p < end && is_space(*p)) ++p;
  wrk_put_text(a.run.files.workfile, p, end - p);
  a.line_marks = a.macro.line_marks;
  SynNode* held = a.macro.held;
  Handler h = handler_of(a, *held);
  if ((held->match_flags & kPredicate) && h) h(a, *held);
  a.cur_node = resolved(a, held);
  return 1;
}

void macro_start(Analysis& a) {
  a.macro.on = true;
  set_stmt(a, a.macro.stmt);
}

// Blanks and line ends do not count; a label's colon outside parentheses
// begins a statement behind it ('case 1:', 'out:'; the colon of a later
// default label is not copied).
void macro_note_text(Analysis& a, const char* text, int64_t n) {
  // a ';' is copied behind its predicate, which began the next statement
  if (a.succ_list != a.code_list || (n == 1 && *text == ';')) return;
  if (a.macro.in_args) {
    note_args_text(a, text, n);
    return;
  }
  const char* end = text + n;
  for (const char* p = text; p < end;) {
    if (a.macro.stmt == Stmt::kCase) {
      auto rest = static_cast<size_t>(end - p);
      const void* colon = a.macro.parens == 0 ? std::memchr(p, ':', rest) : nullptr;
      if (colon == nullptr) return;
      set_stmt(a, Stmt::kFresh);
      p = static_cast<const char*>(colon) + 1;
      continue;
    }
    while (p < end && is_space(*p)) ++p;
    if (p == end) return;
    if (a.macro.stmt == Stmt::kDefault) {
      if (*p == ':') ++p;
      set_stmt(a, Stmt::kFresh);
    } else if (a.macro.stmt == Stmt::kFresh && is_name_start(*p)) {
      take_name(a, text, p, end);
      p += a.macro.name_len;
    } else if (a.macro.stmt == Stmt::kName && *p == ':') {
      set_stmt(a, Stmt::kFresh);
      ++p;
    } else {
      set_stmt(a, Stmt::kOther);
      return;
    }
  }
}

void macro_stmt_end(Analysis& a) {
  drop_candidate(a);
  set_stmt(a, Stmt::kFresh);
  a.macro.parens = 0;
  a.macro.args_semi = false;
  a.macro.saved_flags = 0;
}

// The '}' that ends a do loop's block, before its while, begins the
// statement that may end the loop.
void macro_structure_done(Analysis& a, const SynNode& n) {
  macro_stmt_end(a);
  if (n.id == kIdCase) set_stmt(a, Stmt::kCase);
  if (n.id == kIdDefault) set_stmt(a, Stmt::kDefault);
  bool block_end = n.group == kGroupEnd && n.kind == kKindBlock;
  a.macro.do_foot = block_end && top_id(a) == kIdDo && !(a.nest_top->marks & NestEntry::OPENED);
}

void macro_reset(Analysis& a) {
  a.macro = MacroScan{};
  wrk_hold_text(a.run.files.workfile, -1);
}

// A '(' right behind a statement's first name, inside a structure, opens
// the arguments of what may be a control macro; the name is looked at when
// a body follows them.
uint16_t count_paren_macro(Analysis& a, SynNode& n) {
  if (a.macro.stmt == Stmt::kName && a.macro.parens == 0 && a.nest_top != &a.nest_root &&
      a.hook_flags == 0) {
    a.macro.in_args = true;
    a.macro.args_at = wrk_held_len(a.run.files.workfile);
  } else if (a.macro.parens == 0) {
    a.macro.do_foot = false;
  }
  if (a.macro.stmt != Stmt::kCase) set_stmt(a, Stmt::kOther);
  ++a.macro.parens;
  return count_paren(a, n);
}

// The ')' that closes those arguments starts the watch on the next token.
// As behind the condition of a while, a '=' inside them does not make a
// following brace text.
uint16_t test_paren_end_macro(Analysis& a, SynNode& n) {
  uint16_t result = test_paren_end(a, n);
  if (a.macro.parens > 0 && --a.macro.parens == 0 && a.macro.in_args) {
    a.macro.in_args = false;
    if (result != 0 && a.hook_flags == 0) {
      a.macro.rest_at = wrk_held_len(a.run.files.workfile) + 1;
      a.macro.saved_flags = a.stmt_flags;
      a.stmt_flags = 0;
      a.hook_fn = watch_body;
      a.hook_flags = kHookOn;
    } else {
      drop_candidate(a);
    }
    set_stmt(a, a.macro.stmt);
  }
  return result;
}

// A ';' ends the statement, but not inside the arguments, where it is text
// that ends an initializer as before. The watch still sees it, and ends
// there; an else watch that the ';' installs begins behind it. Behind a do
// loop's block it ends the loop.
uint16_t test_stme_end_macro(Analysis& a, SynNode& n) {
  if (a.macro.in_args) {
    a.macro.args_semi = true;
    a.stmt_flags = 0;
    return 1;
  }
  bool watched = watching(a);
  if (watched && a.macro.do_foot && close_do_foot(a, n)) return 0;
  macro_stmt_end(a);
  uint16_t result = test_stme_end(a, n);
  if (watched) {
    bool installed = (a.hook_flags & kHookOn) && a.hook_fn != watch_body;
    a.macro.handover = installed ? a.hook_fn : nullptr;
    a.hook_fn = watch_body;
    a.hook_flags = kHookOn;
  }
  return result;
}

// The name, as a text record of its own, then the arguments.
void put_head(Analysis& a, int64_t args_end) {
  wrk_put_text(a.run.files.workfile, a.macro.text, a.macro.name_len);
  wrk_flush(a.run.files.workfile);
  wrk_put_text(a.run.files.workfile, a.macro.text + a.macro.args_at, args_end - a.macro.args_at);
}

// The loop is reported open at the line of its name.
uint16_t cont_macro(Analysis& a, SynNode&) {
  trace_handler(a, "cont_macro");
  a.nest_top->begin_line = a.macro.name_line;
  put_head(a, a.macro.rest_at);
  a.cur_node = &node(kMacroBody);
  return 1;
}

// The name and the arguments, with what followed them, stand for the while
// and its condition; the ';' then ends the loop as behind a while.
uint16_t cont_do_macro(Analysis& a, SynNode&) {
  trace_handler(a, "cont_do_macro");
  put_head(a, a.macro.text_len);
  a.cur_node = &node(kDoloopEndSemi);
  return 1;
}

}  // namespace kelt
