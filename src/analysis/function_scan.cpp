#include "analysis/function_scan.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "analysis/analyse.h"
#include "analysis/analysis_state.h"
#include "analysis/c_keywords.h"
#include "analysis/cond_groups.h"
#include "analysis/nest_entry.h"
#include "analysis/syntax_graph.h"
#include "base/context.h"
#include "workfile/function_index.h"
#include "workfile/line_map.h"
#include "workfile/workfile.h"

namespace kelt {

namespace {

// line ends (and blanks the copier hands on alone) separate tokens only
bool is_space(char c) { return c == '\n' || c == ' ' || c == '\t' || c == '\r'; }

bool is_identifier(const char* t, int64_t n) {
  return is_name_start(t[0]) && std::all_of(t + 1, t + n, is_name_char);
}

void set_name(ScanName& name, const char* t, int64_t n) {
  size_t len = static_cast<size_t>(std::min<int64_t>(n, kFunctionNameMax));
  std::memcpy(name.text, t, len);
  name.text[len] = '\0';
}

// A '#' word that is the first statement token of its line begins a
// directive; it takes the rest of the line, and the next line too while
// the line's last token is a backslash.
bool in_directive(Analysis& a, const char* t, int64_t n) {
  int64_t line = a.line_no;
  bool first = line != a.scan.last_line;
  a.scan.last_line = line;
  if (a.scan.in_directive) {
    if (line == a.scan.directive_line || (a.scan.continued && line == a.scan.directive_line + 1)) {
      a.scan.directive_line = line;
      a.scan.continued = n == 1 && t[0] == '\\';
      return true;
    }
    a.scan.in_directive = false;
  }
  if (!first || t[0] != '#') return false;
  a.scan.in_directive = true;
  a.scan.directive_line = line;
  a.scan.continued = false;
  return true;
}

// Behind a ')', the group is named by the last group inside the one that
// ')' closed, or, when that held none, by the name of that one
// ('PROG(PARSE_IP)(struct __sk_buff *skb)' is PROG), unless that is a
// keyword ('int (f)(int c)' names nothing).
void open_group(Analysis& a, bool annotation) {
  int64_t g = ++a.scan.depth;
  if (annotation) {
    a.scan.in_annotation = true;
    a.scan.hidden_call = a.scan.last_call[1];
    a.scan.hidden_inner = a.scan.last_inner[1];
  }
  if (g <= kNamedDepth) {
    ScanName& callee = a.scan.callee[g];
    if (a.scan.prev == Prev::kWord) callee = a.scan.word;
    else if (a.scan.prev != Prev::kClose) callee = ScanName{};
    else if (a.scan.last_inner[g].text[0] != '\0') callee = a.scan.last_inner[g];
    else if (!is_c_keyword(a.scan.last_call[g].text)) callee = a.scan.last_call[g];
    else callee = ScanName{};
    a.scan.last_call[g + 1] = ScanName{};
  }
  a.scan.prev = Prev::kOther;
}

// An annotation's group leaves the names as they were before it.
void close_group(Analysis& a) {
  int64_t g = a.scan.depth--;
  if (g <= kNamedDepth) {
    a.scan.last_inner[g] = a.scan.last_call[g + 1];
    a.scan.last_call[g] = a.scan.callee[g];
  }
  if (g == 1 && a.scan.in_annotation) {
    a.scan.in_annotation = false;
    a.scan.last_call[1] = a.scan.hidden_call;
    a.scan.last_inner[1] = a.scan.hidden_inner;
  }
  a.scan.prev = Prev::kClose;
}

bool reserved(const char* t, int64_t n) { return n > 2 && t[0] == '_' && t[1] == '_'; }

// The annotations that follow a parameter list whatever the function's name.
constexpr std::string_view kAnnotations[] = {"__attribute__", "__acquires", "__releases",
                                             "__must_hold"};

// A name with two underscores behind the group just closed annotates it when
// that group is not one of its own kind ('__attribute__((weak)) __copy(...)'
// is __copy), or when it is one of the usual annotations.
bool is_annotation(Analysis& a, const char* t, int64_t n) {
  if (!reserved(t, n)) return false;
  const char* closed = a.scan.last_call[1].text;
  if (!reserved(closed, static_cast<int64_t>(std::strlen(closed)))) return true;
  std::string_view name(t, static_cast<size_t>(n));
  return std::find(std::begin(kAnnotations), std::end(kAnnotations), name) != std::end(kAnnotations);
}

// A ';' at the outermost level ends the statement; parameter declarations
// of an old-style definition go on.
void end_statement(Analysis& a) {
  a.scan.in_init = false;
  a.scan.stmt.set = false;
  a.scan.stmt_tokens = 0;
  a.scan.macro = MacroHeader{};
  a.scan.prev = Prev::kSemicolon;
}

// An identifier right behind the group of a declarator begins the
// declarations of an old-style definition; an annotation there
// ('__acquires(x)', '__attribute__((x))') and the group it opens neither
// name the function nor begin those declarations.
void other_token(Analysis& a, const char* t, int64_t n) {
  bool word = is_identifier(t, n);
  bool behind_group = word && a.scan.prev == Prev::kClose && a.scan.depth == 0;
  if (behind_group && is_annotation(a, t, n)) {
    a.scan.annotation = true;
    return;
  }
  if (behind_group && !a.scan.knr && !a.scan.in_init) {
    a.scan.knr = true;
    a.scan.knr_name = a.scan.last_call[1];
    a.scan.knr_start = a.scan.stmt;
  }
  if (word) set_name(a.scan.word, t, n);
  a.scan.prev = word ? Prev::kWord : Prev::kOther;
}

// A '=' at the outermost level: an initializer follows, and no old-style
// parameter declarations.
void begin_initializer(FunctionScan& s) {
  s.in_init = true;
  s.knr = false;
  s.prev = Prev::kOther;
}

// A structure at the outermost level ends the statement before it.
void reset_statement(Analysis& a) {
  a.scan.depth = 0;
  a.scan.prev = Prev::kNone;
  a.scan.stmt.set = false;
  a.scan.stmt_tokens = 0;
  a.scan.macro = MacroHeader{};
  a.scan.in_init = false;
  a.scan.knr = false;
  a.scan.doc.set = false;
}

// With -m, whether the analysis reads a directive (skipped branches included).
bool in_modern_directive(const Analysis& a) { return a.modern && a.succ_list != a.code_list; }

// Whether the token at t belongs to a directive line: with -m as the
// analysis reads it (skipped branches included), else by the rule above.
bool directive_token(Analysis& a, const char* t, int64_t n) {
  if (a.modern) return in_modern_directive(a);
  return in_directive(a, t, n);
}

// The doc comment of a statement that begins on line: one that ends on
// that line or the one before.
int64_t doc_for(Analysis& a, int64_t line) {
  return a.scan.doc.set && line <= a.scan.doc.last_line + 1 ? a.scan.doc.pos : -1;
}

// Whether a comment that begins now is part of a directive: with -m as the
// analysis reads it, else when it begins on a line of the directive.
bool comment_begins_in_directive(Analysis& a) {
  if (a.modern) return in_modern_directive(a);
  int64_t line = a.line_no;
  const FunctionScan& s = a.scan;
  bool on_line = line == s.directive_line || (s.continued && line == s.directive_line + 1);
  return s.in_directive && on_line;
}

bool plain_argument(const MacroHeader& m) {
  return m.arg_tokens == 1 && m.arg_word.text[0] != '\0' && !is_c_keyword(m.arg_word.text);
}

void end_argument(MacroHeader& m) {
  ++m.args;
  if (plain_argument(m) && m.plain++ < 2) (m.plain == 1 ? m.first : m.second) = m.arg_word;
  m.arg_tokens = 0;
  m.arg_word = ScanName{};
}

// Follows the form of a header made by a macro through a token of the
// outermost level (c its character when it has one) before the scan takes it.
void macro_token(Analysis& a, const char* t, int64_t n, char c) {
  MacroHeader& m = a.scan.macro;
  if (a.scan.depth == 0) {
    m.on = c == '(' && a.scan.prev == Prev::kWord && a.scan.stmt_tokens == 2;
    return;
  }
  if (!m.on || m.closed) return;
  bool group_end = c == ')' && a.scan.depth == 1;
  if (group_end || (c == ',' && a.scan.depth == 1)) {
    if (c == ',' || m.args > 0 || m.arg_tokens > 0) end_argument(m);
    m.closed = group_end;
    return;
  }
  if (m.arg_tokens++ == 0 && is_identifier(t, n)) set_name(m.arg_word, t, n);
}

void append(std::string& to, const ScanName& name) { to += name.text; }

// The name of a header made by a macro: the macro, then in parentheses its
// first plain argument, or both of two plain arguments ('TEST_F(suite,name)');
// the macro alone when no argument is plain.
void macro_name(Analysis& a, const ScanName& macro, char (&into)[kListedNameMax + 1]) {
  const MacroHeader& m = a.scan.macro;
  std::string name;
  append(name, macro);
  if (m.plain > 0) {
    name += '(';
    append(name, m.first);
    if (m.args == 2 && m.plain == 2) name += ',', append(name, m.second);
    name += ')';
  }
  std::memcpy(into, name.c_str(), name.size() + 1);
}

// The source line being read, as the source counts its lines.
int64_t source_line(Analysis& a) {
  return lmap_is_open(a.run.files.lines) ? lmap_lines_read(a.run.files.lines) : a.line_no;
}

// A function whose closing brace was read goes to the index once the
// analysis closed its block, which may come behind that brace (the analysis
// passed over a '}' that the scan counts), or, when at_last, as it is: its
// body did not close before the next brace pair on the outermost level, or
// the end of the source.
void put_function(Analysis& a, bool at_last) {
  if (!a.scan.pending || !a.scan.body_done || !(a.scan.entry.closed || at_last)) return;
  fidx_put(a.run.files.functions, a.scan.entry);
  a.scan.pending = a.scan.body_done = a.scan.expect_body = false;
}

// A '{' on the outermost level begins a function's body when the group of
// its declarator stands right before it, or the declarations that follow
// that group do.
void begin_body(Analysis& a) {
  const ScanName* name = nullptr;
  const ScanStart* start = nullptr;
  if (!a.scan.in_init && a.scan.depth == 0) {
    if (a.scan.prev == Prev::kClose) {
      name = &a.scan.last_call[1];
      start = &a.scan.stmt;
    } else if (a.scan.prev == Prev::kSemicolon && a.scan.knr) {
      name = &a.scan.knr_name;
      start = &a.scan.knr_start;
    }
  }
  if (name != nullptr && name->text[0] != '\0' && start->set) {
    a.scan.pending = a.scan.expect_body = true;
    a.scan.wide_before = a.run.ctx.run_status == kStatusOpen;
    a.scan.entry = FunctionEntry{};
    bool by_macro = a.scan.macro.on && a.scan.macro.closed && name == &a.scan.last_call[1];
    if (by_macro) macro_name(a, *name, a.scan.entry.name);
    else std::memcpy(a.scan.entry.name, name->text, sizeof name->text);
    a.scan.entry.line = start->line;
    a.scan.entry.header_pos = start->pos;
    a.scan.entry.doc_pos = start->doc_pos;
    if (wrk_dropped_pos(a.run.files.workfile) > start->from())
      a.scan.entry.dropped_pos = wrk_dropped_pos(a.run.files.workfile);
  }
  reset_statement(a);
}

void unread_statement_end(Analysis& a) {
  UnreadScan& u = a.unread;
  u.depth = 0;
  u.in_init = u.word_last = u.group_last = false;
  u.name = ScanName{};
  u.stmt.set = false;
}

void unread_brace(Analysis& a, bool open) {
  UnreadScan& u = a.unread;
  if (open && u.braces++ == 0) {
    bool named = u.group_last && !u.in_init && u.name.text[0] != '\0' && !is_c_keyword(u.name.text);
    if (named && u.stmt.set) {
      u.pending = true;
      u.entry = FunctionEntry{};
      std::memcpy(u.entry.name, u.name.text, sizeof u.name.text);
      u.entry.line = u.stmt.line;
      u.entry.header_pos = u.stmt.pos;
      u.entry.unread = true;
    }
  }
  if (!open && u.braces > 0 && --u.braces == 0 && u.pending) {
    u.entry.end_line = source_line(a);
    put_function(a, true);
    fidx_put(a.run.files.functions, u.entry);
    u.pending = false;
  }
  unread_statement_end(a);
}

// A token of a branch that -m does not read; its directive lines count as
// they would without -m.
void unread_token(Analysis& a, const char* t, int64_t n) {
  UnreadScan& u = a.unread;
  if (in_directive(a, t, n)) return;
  char c = n == 1 ? t[0] : '\0';
  if (c == '{' || c == '}') return unread_brace(a, c == '{');
  if (u.braces > 0) return;
  if (!u.stmt.set) u.stmt = {true, wrk_text_pos(a.run.files.workfile), a.line_no, -1};
  bool outermost = u.depth == 0;
  if (c == '(' && outermost) u.name = u.word_last ? u.word : ScanName{};
  if (c == '(') ++u.depth;
  if (c == ')' && u.depth > 0) --u.depth;
  if (c == ';' && outermost) return unread_statement_end(a);
  if (c == '=' && outermost) u.in_init = true;
  u.group_last = c == ')' && u.depth == 0;
  u.word_last = outermost && is_identifier(t, n);
  if (u.word_last) set_name(u.word, t, n);
}

}  // namespace

void fscan_start(Analysis& a) {
  fidx_open(a.run.files.functions);
  a.fscan_on = true;
}

void fscan_token(Analysis& a, const char* text, int64_t n) {
  if (n == 1 && is_space(text[0])) return;
  // the braces it copies as text count too: an initializer's, and one whose
  // partner the analysis reads as a structure's ('switch (c = *p) {')
  bool brace = n == 1 && (text[0] == '{' || text[0] == '}');
  if (brace && !in_modern_directive(a)) return fscan_brace(a, text[0] == '{', false);
  if (a.scan.braces != 0) {
    // a header of a branch not read does not reach behind a body
    if (a.unread.stmt.set || a.unread.braces != 0) a.unread = UnreadScan{};
    return;
  }
  int64_t doc = doc_for(a, a.line_no);
  a.scan.doc.set = false;
  if (directive_token(a, text, n)) {
    if (a.modern && cond_skipping(a)) unread_token(a, text, n);
    return;
  }
  if (!a.scan.stmt.set) a.scan.stmt = {true, wrk_text_pos(a.run.files.workfile), a.line_no, doc};
  ++a.scan.stmt_tokens;
  char c = n == 1 ? text[0] : '\0';
  macro_token(a, text, n, c);
  bool outermost = a.scan.depth == 0;
  bool annotation = a.scan.annotation;
  a.scan.annotation = false;
  if (c == '(') open_group(a, annotation && outermost);
  else if (c == ')' && !outermost) close_group(a);
  else if (c == ';' && outermost) end_statement(a);
  else if (c == '=' && outermost) begin_initializer(a.scan);
  else other_token(a, text, n);
}

void fscan_brace(Analysis& a, bool open, bool structure) {
  if (open) {
    if (a.scan.braces++ != 0) return;
    put_function(a, true);
    if (structure) begin_body(a);
    return;
  }
  // a structure's '}' where the analysis has nothing open closes all that
  // the scan has (braces it could not pair: a comment end it did not read)
  if (structure && a.nest_top == &a.nest_root && a.scan.braces > 1) a.scan.braces = 1;
  if (a.scan.braces == 0 || --a.scan.braces != 0) return;
  if (a.scan.pending && !a.scan.body_done) {
    // the body's last line, unless the analysis closes its block later
    a.scan.entry.end_line = source_line(a);
    a.scan.body_done = true;
    put_function(a, false);
  }
  reset_statement(a);
}

// A structure that begins or ends on the outermost level ends the statement
// before it.
void fscan_struct_begin(Analysis& a, const NestEntry& e) {
  if (a.scan.expect_body && e.node->kind == kKindBlock) {
    a.scan.entry.begin_pos = e.rec_pos;
    a.scan.expect_body = false;
  }
  if (a.scan.braces == 0) reset_statement(a);
}

void fscan_struct_end(Analysis& a, const NestEntry& e) {
  bool body = a.scan.pending && !a.scan.expect_body && e.rec_pos == a.scan.entry.begin_pos;
  if (body) {
    a.scan.entry.end_pos = wrk_end_pos(a.run.files.workfile);
    a.scan.entry.end_line = source_line(a);
    a.scan.entry.n_indent = e.n_indent;
    a.scan.entry.n_block = e.n_block;
    a.scan.entry.n_empty = e.n_empty;
    // a body that held a structure too wide has no width to draw by
    a.scan.entry.closed = a.scan.wide_before || a.run.ctx.run_status != kStatusOpen;
  }
  // the analysis back on the outermost level: so is the scan, whatever
  // braces it could not pair (those of a comment whose end was not read as one)
  if (e.parent == &a.nest_root && a.scan.braces != 0) {
    a.scan.braces = 0;
    if (a.scan.pending && !a.scan.body_done) a.scan.entry.end_line = source_line(a);
    a.scan.body_done = a.scan.pending;
  }
  if (body) put_function(a, false);
  if (a.scan.braces == 0) reset_statement(a);
}

// A body still open at the end of the source ends with it.
void fscan_finish(Analysis& a) {
  if (a.scan.pending && !a.scan.body_done) {
    a.scan.entry.end_line = source_line(a);
    a.scan.body_done = true;
  }
  put_function(a, true);
}

void fscan_comment_begin(Analysis& a) {
  const char* p = a.run.ctx.line_buf;
  while (p != a.src_pos && is_blank(*p)) ++p;
  a.scan.comment = {wrk_text_pos(a.run.files.workfile), a.line_no, p == a.src_pos,
                    comment_begins_in_directive(a)};
}

// A comment in a directive carries the directive on to the line the comment
// ends on (the scan follows directives itself without -m).
void fscan_comment_end(Analysis& a, bool kept) {
  const ScanComment& c = a.scan.comment;
  if (c.in_directive) {
    a.scan.directive_line = a.line_no;
    a.scan.continued = false;
    return;
  }
  if (!kept || !c.alone || a.scan.braces != 0 || a.scan.stmt.set) return;
  if (!a.scan.doc.set || c.line > a.scan.doc.last_line + 1) a.scan.doc.pos = c.pos;
  a.scan.doc.set = true;
  a.scan.doc.last_line = a.line_no;
}

void fscan_reset(Analysis& a) {
  a.scan = FunctionScan{};
  a.unread = UnreadScan{};
  a.fscan_on = false;
  fidx_close(a.run.files.functions);
}

}  // namespace kelt
