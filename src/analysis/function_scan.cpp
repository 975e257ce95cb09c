#include "analysis/function_scan.h"

#include <algorithm>
#include <cstring>

#include "analysis/analyse.h"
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

// The first character of a statement: its workfile offset and its line.
struct Start {
  bool set = false;
  int64_t pos = 0;
  int64_t line = 0;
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

void open_group() {
  int64_t g = ++scan.depth;
  if (g <= kNamedDepth) {
    Name& callee = scan.callee[g];
    if (scan.prev == Prev::kWord) callee = scan.word;
    else if (scan.prev == Prev::kClose) callee = scan.last_inner[g];
    else callee = Name{};
    scan.last_call[g + 1] = Name{};
  }
  scan.prev = Prev::kOther;
}

void close_group() {
  int64_t g = scan.depth--;
  if (g <= kNamedDepth) {
    scan.last_inner[g] = scan.last_call[g + 1];
    scan.last_call[g] = scan.callee[g];
  }
  scan.prev = Prev::kClose;
}

// A ';' at the outermost level ends the statement; parameter declarations
// of an old-style definition go on.
void end_statement() {
  scan.in_init = false;
  scan.stmt.set = false;
  scan.prev = Prev::kSemicolon;
}

// An identifier right behind the group of a declarator begins the
// declarations of an old-style definition.
void other_token(const char* t, int64_t n) {
  bool word = is_identifier(t, n);
  if (word && scan.prev == Prev::kClose && scan.depth == 0 && !scan.knr && !scan.in_init) {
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
}

}  // namespace

void fscan_start() {
  fidx_open();
  fscan_on = true;
}

void fscan_token(const char* text, int64_t n) {
  if (n == 1 && is_space(text[0])) return;
  if (ctx.nest_top != &nest_root || in_directive(text, n)) return;
  if (!scan.stmt.set) scan.stmt = {true, wrk_text_pos(), ctx.line_no};
  char c = n == 1 ? text[0] : '\0';
  bool outermost = scan.depth == 0;
  if (c == '(') open_group();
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
    scan.entry.begin_pos = e.rec_pos;
    if (wrk_dropped_pos() > start->pos) scan.entry.dropped_pos = wrk_dropped_pos();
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

void fscan_reset() {
  scan = Scan{};
  fscan_on = false;
  fidx_close();
}

}  // namespace kelt
