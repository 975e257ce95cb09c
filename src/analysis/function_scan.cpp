#include "analysis/function_scan.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "analysis/analyse.h"
#include "analysis/c_keywords.h"
#include "analysis/nest_entry.h"
#include "analysis/syntax_graph.h"
#include "run/context.h"
#include "workfile/function_index.h"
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
  // the function whose body is open
  bool pending = false;
  FunctionEntry entry;
};

Scan scan;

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
  scan.in_init = false;
  scan.knr = false;
  scan.doc.set = false;
}

// Whether the token at t belongs to a directive line: with -m as the
// analysis reads it (skipped branches included), else by the rule above.
bool directive_token(const char* t, int64_t n) {
  if (ctx.code_list == modern_list) return ctx.succ_list != ctx.code_list;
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
  if (ctx.code_list == modern_list) return ctx.succ_list != ctx.code_list;
  int64_t line = ctx.line_no;
  bool on_line = line == scan.directive_line || (scan.continued && line == scan.directive_line + 1);
  return scan.in_directive && on_line;
}

}  // namespace

void fscan_start() {
  fidx_open();
  fscan_on = true;
}

void fscan_token(const char* text, int64_t n) {
  if (n == 1 && is_space(text[0])) return;
  if (ctx.nest_top != &nest_root) return;
  int64_t doc = doc_for(ctx.line_no);
  scan.doc.set = false;
  if (directive_token(text, n)) return;
  if (!scan.stmt.set) scan.stmt = {true, wrk_text_pos(), ctx.line_no, doc};
  char c = n == 1 ? text[0] : '\0';
  bool outermost = scan.depth == 0;
  bool annotation = scan.annotation;
  scan.annotation = false;
  if (c == '(') open_group(annotation && outermost);
  else if (c == ')' && !outermost) close_group();
  else if (c == ';' && outermost) end_statement();
  else if (c == '=' && outermost) scan.in_init = true, scan.knr = false, scan.prev = Prev::kOther;
  else other_token(text, n);
}

// A block is a function's body when the group of its declarator stands
// right before it, or the declarations that follow that group do.
void fscan_struct_begin(const NestEntry& e) {
  const Name* name = nullptr;
  const Start* start = nullptr;
  if (e.node->kind == kKindBlock && scan.depth == 0 && !scan.in_init) {
    if (scan.prev == Prev::kClose) {
      name = &scan.last_call[1];
      start = &scan.stmt;
    } else if (scan.prev == Prev::kSemicolon && scan.knr) {
      name = &scan.knr_name;
      start = &scan.knr_start;
    }
  }
  if (name != nullptr && name->text[0] != '\0' && start->set) {
    scan.pending = true;
    scan.entry = FunctionEntry{};
    std::memcpy(scan.entry.name, name->text, sizeof scan.entry.name);
    scan.entry.line = start->line;
    scan.entry.header_pos = start->pos;
    scan.entry.doc_pos = start->doc_pos;
    scan.entry.begin_pos = e.rec_pos;
    if (wrk_dropped_pos() > start->from()) scan.entry.dropped_pos = wrk_dropped_pos();
  }
  reset_statement();
}

void fscan_struct_end(const NestEntry& e) {
  if (scan.pending) {
    scan.entry.end_pos = wrk_end_pos();
    scan.entry.n_indent = e.n_indent;
    scan.entry.n_block = e.n_block;
    scan.entry.n_empty = e.n_empty;
    fidx_put(scan.entry);
    scan.pending = false;
  }
  reset_statement();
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
  if (!kept || !c.alone || ctx.nest_top != &nest_root || scan.stmt.set) return;
  if (!scan.doc.set || c.line > scan.doc.last_line + 1) scan.doc.pos = c.pos;
  scan.doc.set = true;
  scan.doc.last_line = ctx.line_no;
}

void fscan_reset() {
  scan = Scan{};
  fscan_on = false;
  fidx_close();
}

}  // namespace kelt
