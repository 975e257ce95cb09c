#include "analysis/cond_groups.h"

#include <cstring>

#include "analysis/syntax_graph.h"
#include "run/context.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

// The blanks, tabs and block comments at p, a comment only when it closes
// on the line.
const char* skip_space(const char* p) {
  for (;;) {
    while (is_blank(*p)) ++p;
    if (p[0] != '/' || p[1] != '*') return p;
    const char* close = std::strstr(p + 2, "*/");
    if (close == nullptr) return p;
    p = close + 2;
  }
}

// Whether the condition at p is the literal 0 alone, with blanks and
// comments around it, up to the end of the line; a line that a backslash
// continues holds more.
bool literal_zero(const char* p) {
  p = skip_space(p);
  if (*p != '0') return false;
  p = skip_space(p + 1);
  return *p == '\n' || (p[0] == '/' && p[1] == '/');
}

// cond_read counts the open groups whose branch being read is code,
// cond_skip the skipped group and the groups nested in its skipped lines. A
// directive changes a count by one, and a line holds one directive at most,
// so neither count can pass line_no.
void open_group(const char*) {
  if (ctx.cond_skip > 0) ++ctx.cond_skip;
  else ++ctx.cond_read;
}

// An '#if 0' outside skipped lines skips its first branch.
void open_if(const char* cond) {
  if (ctx.cond_skip > 0 || !literal_zero(cond)) {
    open_group(cond);
    return;
  }
  ctx.cond_skip = 1;
  ctx.cond_zero = 1;
}

// The branch behind the skipped first one of an '#if 0' is read, unless it
// is an '#elif 0' itself.
void read_next_branch(const char* cond) {
  if (cond != nullptr && literal_zero(cond)) return;
  ctx.cond_skip = 0;
  ctx.cond_zero = 0;
  ++ctx.cond_read;
}

// The first #elif or #else of a read group begins its skipped lines; a
// stray one, outside any group, changes nothing. cond is the condition of
// an #elif, null for an #else.
void switch_group(const char* cond) {
  if (ctx.cond_skip == 1 && ctx.cond_zero) {
    read_next_branch(cond);
    return;
  }
  if (ctx.cond_skip > 0 || ctx.cond_read == 0) return;
  --ctx.cond_read;
  ctx.cond_skip = 1;
}

void switch_else(const char*) { switch_group(nullptr); }

void close_group(const char*) {
  if (ctx.cond_skip > 0) {
    if (--ctx.cond_skip == 0) ctx.cond_zero = 0;
  } else if (ctx.cond_read > 0) {
    --ctx.cond_read;
  }
}

struct GroupWord {
  const char* name;
  void (*step)(const char* cond);
};

// The directives that open, switch or close a group, each step given the
// text behind the name; any other is no step. #elifdef and #elifndef name a
// macro, never the literal 0.
constexpr GroupWord kGroupWords[] = {
    {"if", open_if},           {"ifdef", open_group},       {"ifndef", open_group},
    {"elif", switch_group},     {"elifdef", switch_else},    {"elifndef", switch_else},
    {"else", switch_else},     {"endif", close_group},
};

// The entry of the directive name at text, behind any blanks; null for
// another name. end is set behind the name.
const GroupWord* group_word(const char* text, const char*& end) {
  while (is_blank(*text)) ++text;
  end = text;
  while (class_of(*end) & kClassWord) ++end;
  auto len = static_cast<size_t>(end - text);
  for (const GroupWord& w : kGroupWords)
    if (std::strlen(w.name) == len && std::memcmp(w.name, text, len) == 0) return &w;
  return nullptr;
}

}  // namespace

bool cond_directive(const char* text) {
  const char* end = nullptr;
  if (const GroupWord* w = group_word(text, end)) w->step(end);
  return cond_skipping();
}

bool cond_skipping() { return ctx.cond_skip > 0; }

}  // namespace kelt
