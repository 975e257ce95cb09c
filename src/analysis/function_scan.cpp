#include "analysis/function_scan.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "analysis/analyse.h"
#include "analysis/c_keywords.h"
#include "analysis/cond_groups.h"
#include "analysis/nest_entry.h"
#include "analysis/syntax_graph.h"
#include "run/context.h"
#include "workfile/function_index.h"
#include "workfile/line_map.h"
#include "workfile/workfile.h"

namespace kelt {

bool fscan_on = false;

namespace {

RunCtx& ctx = run_ctx;

// Parenthesis depths whose names are kept; a group deeper down names nothing.
constexpr int64_t kNamedDepth = 15;

struct Name {
  char text[kFunctionNameMax + 1] = {};
};

// The first character of a statement: its workfile offset and its line, and
// the offset of the comment directly above it, or -1.
struct Start {
  bool set = false;
  int64_t pos = 0;
  int64_t line = 0;
  int64_t doc_pos = -1;

  int64_t from() const { return doc_pos >= 0 ? doc_pos : pos; }
};

// A comment on the outermost level that began its line, with no statement
// token since it: the workfile offset of its first character and its last
// line. Comments on consecutive lines make one.
struct Doc {
  bool set = false;
  int64_t pos = 0;
  int64_t last_line = 0;
};

// The comment being copied: where it began, whether only blanks and tabs
// stand before it on its line, and whether it began in a directive.
struct Comment {
  int64_t pos = 0;
  int64_t line = 0;
  bool alone = false;
  bool in_directive = false;
};

// The last token of the outermost level that counts.
enum class Prev : uint8_t { kNone, kWord, kClose, kSemicolon, kOther };

// A header made by a macro, 'NAME(args) {' with no other token: the
// statement's first token NAME, then one group, then the body. Its plain
// arguments (one identifier each, no keyword) join the name.
struct MacroHeader {
  bool on = false;      // the statement so far has that form
  bool closed = false;  // its group has closed
  int64_t args = 0;     // arguments read
  int64_t plain = 0;    // of them, plain ones
  int64_t arg_tokens = 0;
  Name arg_word;        // the first token of the argument being read
  Name first;           // the first two plain arguments
  Name second;
};

struct Scan {
  int64_t depth = 0;  // of parentheses
  // By group depth g, counted from 1 for a group at the outermost level:
  // callee[g], the name that the open group of depth g belongs to (the
  // identifier before its '(', or, behind a ')', the inner name of the group
  // just closed); last_call[g], that name of the last group closed at depth
  // g; last_inner[g], the name of the last group closed inside that one.
  Name callee[kNamedDepth + 2];
  Name last_call[kNamedDepth + 2];
  Name last_inner[kNamedDepth + 2];
  Prev prev = Prev::kNone;
  Name word;             // the last token, when it is an identifier
  // behind the group of a declarator: a name beginning with two underscores
  // was just read (annotation), or the group it opens is being read
  // (in_annotation, with the names it hides)
  bool annotation = false;
  bool in_annotation = false;
  Name hidden_call;
  Name hidden_inner;
  Start stmt;            // the statement going on
  int64_t stmt_tokens = 0;
  MacroHeader macro;
  bool in_init = false;  // behind a '=' of the statement
  // old-style parameter declarations follow the declarator of knr_name
  bool knr = false;
  Name knr_name;
  Start knr_start;
  // directive lines
  int64_t last_line = 0;
  bool in_directive = false;
  int64_t directive_line = 0;
  bool continued = false;  // the directive's line ended in a backslash so far
  Doc doc;
  Comment comment;
  // the scan's own depth of braces: the outermost level is where it is 0,
  // whatever structures the analysis has open
  int64_t braces = 0;
  // the function whose body is open; expect_body until the analysis opened
  // the body's block, body_done once the scan read its closing brace
  bool pending = false;
  bool expect_body = false;
  bool body_done = false;
  bool wide_before = false;  // a structure too wide was reported before it
  FunctionEntry entry;
};

Scan scan;

// The functions of the branches that -m does not read, for the site: there
// braces are text, counted here, and the name is the identifier before the
// last group opened outside parentheses. Only branches on the outermost
// level count.
struct Unread {
  int64_t braces = 0;
  int64_t depth = 0;  // of parentheses
  bool in_init = false;
  bool word_last = false;   // the last token is an identifier
  bool group_last = false;  // it is the ')' of a group opened outside parentheses
  Name word;
  Name name;
  Start stmt;
  bool pending = false;
  FunctionEntry entry;
};

Unread unread;

// line ends (and blanks the copier hands on alone) separate tokens only
bool is_space(char c) { return c == '\n' || c == ' ' || c == '\t' || c == '\r'; }

bool is_identifier(const char* t, int64_t n) {
  return is_name_start(t[0]) && std::all_of(t + 1, t + n, is_name_char);
}

void set_name(Name& name, const char* t, int64_t n) {
  size_t len = static_cast<size_t>(std::min<int64_t>(n, kFunctionNameMax));
  std::memcpy(name.text, t, len);
  name.text[len] = '\0';
}

// A '#' word that is the first statement token of its line begins a
// directive; it takes the rest of the line, and the next line too while
// the line's last token is a backslash.
bool in_directive(const char* t, int64_t n) {
  int64_t line = ctx.line_no;
  bool first = line != scan.last_line;
  scan.last_line = line;
  if (scan.in_directive) {
    if (line == scan.directive_line || (scan.continued && line == scan.directive_line + 1)) {
      scan.directive_line = line;
      scan.continued = n == 1 && t[0] == '\\';
      return true;
    }
    scan.in_directive = false;
  }
  if (!first || t[0] != '#') return false;
  scan.in_directive = true;
  scan.directive_line = line;
  scan.continued = false;
  return true;
}

// Behind a ')', the group is named by the last group inside the one that
// ')' closed, or, when that held none, by the name of that one
// ('PROG(PARSE_IP)(struct __sk_buff *skb)' is PROG), unless that is a
// keyword ('int (f)(int c)' names nothing).
void open_group(bool annotation) {
  int64_t g = ++scan.depth;
  if (annotation) {
    scan.in_annotation = true;
    scan.hidden_call = scan.last_call[1];
    scan.hidden_inner = scan.last_inner[1];
  }
  if (g <= kNamedDepth) {
    Name& callee = scan.callee[g];
    if (scan.prev == Prev::kWord) callee = scan.word;
    else if (scan.prev != Prev::kClose) callee = Name{};
    else if (scan.last_inner[g].text[0] != '\0') callee = scan.last_inner[g];
    else if (!is_c_keyword(scan.last_call[g].text)) callee = scan.last_call[g];
    else callee = Name{};
    scan.last_call[g + 1] = Name{};
  }
  scan.prev = Prev::kOther;
}

// An annotation's group leaves the names as they were before it.
void close_group() {
  int64_t g = scan.depth--;
  if (g <= kNamedDepth) {
    scan.last_inner[g] = scan.last_call[g + 1];
    scan.last_call[g] = scan.callee[g];
  }
  if (g == 1 && scan.in_annotation) {
    scan.in_annotation = false;
    scan.last_call[1] = scan.hidden_call;
    scan.last_inner[1] = scan.hidden_inner;
  }
  scan.prev = Prev::kClose;
}

bool reserved(const char* t, int64_t n) { return n > 2 && t[0] == '_' && t[1] == '_'; }

// The annotations that follow a parameter list whatever the function's name.
constexpr std::string_view kAnnotations[] = {"__attribute__", "__acquires", "__releases",
                                             "__must_hold"};

// A name with two underscores behind the group just closed annotates it when
// that group is not one of its own kind ('__attribute__((weak)) __copy(...)'
// is __copy), or when it is one of the usual annotations.
bool is_annotation(const char* t, int64_t n) {
  if (!reserved(t, n)) return false;
  const char* closed = scan.last_call[1].text;
  if (!reserved(closed, static_cast<int64_t>(std::strlen(closed)))) return true;
  std::string_view name(t, static_cast<size_t>(n));
  return std::find(std::begin(kAnnotations), std::end(kAnnotations), name) != std::end(kAnnotations);
}

// A ';' at the outermost level ends the statement; parameter declarations
// of an old-style definition go on.
void end_statement() {
  scan.in_init = false;
  scan.stmt.set = false;
  scan.stmt_tokens = 0;
  scan.macro = MacroHeader{};
  scan.prev = Prev::kSemicolon;
}

// An identifier right behind the group of a declarator begins the
// declarations of an old-style definition; an annotation there
// ('__acquires(x)', '__attribute__((x))') and the group it opens neither
// name the function nor begin those declarations.
void other_token(const char* t, int64_t n) {
  bool word = is_identifier(t, n);
  bool behind_group = word && scan.prev == Prev::kClose && scan.depth == 0;
  if (behind_group && is_annotation(t, n)) {
    scan.annotation = true;
    return;
  }
  if (behind_group && !scan.knr && !scan.in_init) {
    scan.knr = true;
    scan.knr_name = scan.last_call[1];
    scan.knr_start = scan.stmt;
  }
  if (word) set_name(scan.word, t, n);
  scan.prev = word ? Prev::kWord : Prev::kOther;
}

// A structure at the outermost level ends the statement before it.
void reset_statement() {
  scan.depth = 0;
  scan.prev = Prev::kNone;
  scan.stmt.set = false;
  scan.stmt_tokens = 0;
  scan.macro = MacroHeader{};
  scan.in_init = false;
  scan.knr = false;
  scan.doc.set = false;
}

bool modern() { return ctx.code_list == modern_list; }
// With -m, whether the analysis reads a directive (skipped branches included).
bool in_modern_directive() { return modern() && ctx.succ_list != ctx.code_list; }

// Whether the token at t belongs to a directive line: with -m as the
// analysis reads it (skipped branches included), else by the rule above.
bool directive_token(const char* t, int64_t n) {
  if (modern()) return in_modern_directive();
  return in_directive(t, n);
}

// The doc comment of a statement that begins on line: one that ends on
// that line or the one before.
int64_t doc_for(int64_t line) {
  return scan.doc.set && line <= scan.doc.last_line + 1 ? scan.doc.pos : -1;
}

// Whether a comment that begins now is part of a directive: with -m as the
// analysis reads it, else when it begins on a line of the directive.
bool comment_begins_in_directive() {
  if (modern()) return in_modern_directive();
  int64_t line = ctx.line_no;
  bool on_line = line == scan.directive_line || (scan.continued && line == scan.directive_line + 1);
  return scan.in_directive && on_line;
}

bool plain_argument(const MacroHeader& m) {
  return m.arg_tokens == 1 && m.arg_word.text[0] != '\0' && !is_c_keyword(m.arg_word.text);
}

void end_argument(MacroHeader& m) {
  ++m.args;
  if (plain_argument(m) && m.plain++ < 2) (m.plain == 1 ? m.first : m.second) = m.arg_word;
  m.arg_tokens = 0;
  m.arg_word = Name{};
}

// Follows the form of a header made by a macro through a token of the
// outermost level (c its character when it has one) before the scan takes it.
void macro_token(const char* t, int64_t n, char c) {
  MacroHeader& m = scan.macro;
  if (scan.depth == 0) {
    m.on = c == '(' && scan.prev == Prev::kWord && scan.stmt_tokens == 2;
    return;
  }
  if (!m.on || m.closed) return;
  bool group_end = c == ')' && scan.depth == 1;
  if (group_end || (c == ',' && scan.depth == 1)) {
    if (c == ',' || m.args > 0 || m.arg_tokens > 0) end_argument(m);
    m.closed = group_end;
    return;
  }
  if (m.arg_tokens++ == 0 && is_identifier(t, n)) set_name(m.arg_word, t, n);
}

void append(std::string& to, const Name& name) { to += name.text; }

// The name of a header made by a macro: the macro, then in parentheses its
// first plain argument, or both of two plain arguments ('TEST_F(suite,name)');
// the macro alone when no argument is plain.
void macro_name(const Name& macro, char (&into)[kListedNameMax + 1]) {
  const MacroHeader& m = scan.macro;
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
int64_t source_line() { return lmap_is_open() ? lmap_lines_read() : ctx.line_no; }

// A function whose closing brace was read goes to the index once the
// analysis closed its block, which may come behind that brace (the analysis
// passed over a '}' that the scan counts), or, when at_last, as it is: its
// body did not close before the next brace pair on the outermost level, or
// the end of the source.
void put_function(bool at_last) {
  if (!scan.pending || !scan.body_done || !(scan.entry.closed || at_last)) return;
  fidx_put(scan.entry);
  scan.pending = scan.body_done = scan.expect_body = false;
}

// A '{' on the outermost level begins a function's body when the group of
// its declarator stands right before it, or the declarations that follow
// that group do.
void begin_body() {
  const Name* name = nullptr;
  const Start* start = nullptr;
  if (!scan.in_init && scan.depth == 0) {
    if (scan.prev == Prev::kClose) {
      name = &scan.last_call[1];
      start = &scan.stmt;
    } else if (scan.prev == Prev::kSemicolon && scan.knr) {
      name = &scan.knr_name;
      start = &scan.knr_start;
    }
  }
  if (name != nullptr && name->text[0] != '\0' && start->set) {
    scan.pending = scan.expect_body = true;
    scan.wide_before = ctx.run_status == kStatusOpen;
    scan.entry = FunctionEntry{};
    bool by_macro = scan.macro.on && scan.macro.closed && name == &scan.last_call[1];
    if (by_macro) macro_name(*name, scan.entry.name);
    else std::memcpy(scan.entry.name, name->text, sizeof name->text);
    scan.entry.line = start->line;
    scan.entry.header_pos = start->pos;
    scan.entry.doc_pos = start->doc_pos;
    if (wrk_dropped_pos() > start->from()) scan.entry.dropped_pos = wrk_dropped_pos();
  }
  reset_statement();
}

void unread_statement_end() {
  Unread& u = unread;
  u.depth = 0;
  u.in_init = u.word_last = u.group_last = false;
  u.name = Name{};
  u.stmt.set = false;
}

void unread_brace(bool open) {
  Unread& u = unread;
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
    u.entry.end_line = source_line();
    put_function(true);
    fidx_put(u.entry);
    u.pending = false;
  }
  unread_statement_end();
}

// A token of a branch that -m does not read; its directive lines count as
// they would without -m.
void unread_token(const char* t, int64_t n) {
  Unread& u = unread;
  if (in_directive(t, n)) return;
  char c = n == 1 ? t[0] : '\0';
  if (c == '{' || c == '}') return unread_brace(c == '{');
  if (u.braces > 0) return;
  if (!u.stmt.set) u.stmt = {true, wrk_text_pos(), ctx.line_no, -1};
  bool outermost = u.depth == 0;
  if (c == '(' && outermost) u.name = u.word_last ? u.word : Name{};
  if (c == '(') ++u.depth;
  if (c == ')' && u.depth > 0) --u.depth;
  if (c == ';' && outermost) return unread_statement_end();
  if (c == '=' && outermost) u.in_init = true;
  u.group_last = c == ')' && u.depth == 0;
  u.word_last = outermost && is_identifier(t, n);
  if (u.word_last) set_name(u.word, t, n);
}

}  // namespace

void fscan_start() {
  fidx_open();
  fscan_on = true;
}

void fscan_token(const char* text, int64_t n) {
  if (n == 1 && is_space(text[0])) return;
  // the braces it copies as text count too: an initializer's, and one whose
  // partner the analysis reads as a structure's ('switch (c = *p) {')
  bool brace = n == 1 && (text[0] == '{' || text[0] == '}');
  if (brace && !in_modern_directive()) return fscan_brace(text[0] == '{', false);
  if (scan.braces != 0) {
    // a header of a branch not read does not reach behind a body
    if (unread.stmt.set || unread.braces != 0) unread = Unread{};
    return;
  }
  int64_t doc = doc_for(ctx.line_no);
  scan.doc.set = false;
  if (directive_token(text, n)) {
    if (modern() && cond_skipping()) unread_token(text, n);
    return;
  }
  if (!scan.stmt.set) scan.stmt = {true, wrk_text_pos(), ctx.line_no, doc};
  ++scan.stmt_tokens;
  char c = n == 1 ? text[0] : '\0';
  macro_token(text, n, c);
  bool outermost = scan.depth == 0;
  bool annotation = scan.annotation;
  scan.annotation = false;
  if (c == '(') open_group(annotation && outermost);
  else if (c == ')' && !outermost) close_group();
  else if (c == ';' && outermost) end_statement();
  else if (c == '=' && outermost) scan.in_init = true, scan.knr = false, scan.prev = Prev::kOther;
  else other_token(text, n);
}

void fscan_brace(bool open, bool structure) {
  if (open) {
    if (scan.braces++ != 0) return;
    put_function(true);
    if (structure) begin_body();
    return;
  }
  // a structure's '}' where the analysis has nothing open closes all that
  // the scan has (braces it could not pair: a comment end it did not read)
  if (structure && ctx.nest_top == &nest_root && scan.braces > 1) scan.braces = 1;
  if (scan.braces == 0 || --scan.braces != 0) return;
  if (scan.pending && !scan.body_done) {
    // the body's last line, unless the analysis closes its block later
    scan.entry.end_line = source_line();
    scan.body_done = true;
    put_function(false);
  }
  reset_statement();
}

// A structure that begins or ends on the outermost level ends the statement
// before it.
void fscan_struct_begin(const NestEntry& e) {
  if (scan.expect_body && e.node->kind == kKindBlock) {
    scan.entry.begin_pos = e.rec_pos;
    scan.expect_body = false;
  }
  if (scan.braces == 0) reset_statement();
}

void fscan_struct_end(const NestEntry& e) {
  bool body = scan.pending && !scan.expect_body && e.rec_pos == scan.entry.begin_pos;
  if (body) {
    scan.entry.end_pos = wrk_end_pos();
    scan.entry.end_line = source_line();
    scan.entry.n_indent = e.n_indent;
    scan.entry.n_block = e.n_block;
    scan.entry.n_empty = e.n_empty;
    // a body that held a structure too wide has no width to draw by
    scan.entry.closed = scan.wide_before || ctx.run_status != kStatusOpen;
  }
  // the analysis back on the outermost level: so is the scan, whatever
  // braces it could not pair (those of a comment whose end was not read as one)
  if (e.parent == &nest_root && scan.braces != 0) {
    scan.braces = 0;
    if (scan.pending && !scan.body_done) scan.entry.end_line = source_line();
    scan.body_done = scan.pending;
  }
  if (body) put_function(false);
  if (scan.braces == 0) reset_statement();
}

// A body still open at the end of the source ends with it.
void fscan_finish() {
  if (scan.pending && !scan.body_done) {
    scan.entry.end_line = source_line();
    scan.body_done = true;
  }
  put_function(true);
}

void fscan_comment_begin() {
  const char* p = ctx.line_buf;
  while (p != ctx.src_pos && is_blank(*p)) ++p;
  scan.comment = {wrk_text_pos(), ctx.line_no, p == ctx.src_pos, comment_begins_in_directive()};
}

// A comment in a directive carries the directive on to the line the comment
// ends on (the scan follows directives itself without -m).
void fscan_comment_end(bool kept) {
  const Comment& c = scan.comment;
  if (c.in_directive) {
    scan.directive_line = ctx.line_no;
    scan.continued = false;
    return;
  }
  if (!kept || !c.alone || scan.braces != 0 || scan.stmt.set) return;
  if (!scan.doc.set || c.line > scan.doc.last_line + 1) scan.doc.pos = c.pos;
  scan.doc.set = true;
  scan.doc.last_line = ctx.line_no;
}

void fscan_reset() {
  scan = Scan{};
  unread = Unread{};
  fscan_on = false;
  fidx_close();
}

}  // namespace kelt
