#include "analysis/cond_groups.h"

#include <cstring>

#include "analysis/analysis_state.h"
#include "analysis/syntax_graph.h"

namespace kelt {
namespace {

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

// read counts the open groups whose branch being read is code, skip the
// skipped group and the groups nested in its skipped lines. A
// directive changes a count by one, and a line holds one directive at most,
// so neither count can pass line_no.
void open_group(CondGroups& g, const char*) {
  if (g.skip > 0) ++g.skip;
  else ++g.read;
}

// An '#if 0' outside skipped lines skips its first branch.
void open_if(CondGroups& g, const char* cond) {
  if (g.skip > 0 || !literal_zero(cond)) {
    open_group(g, cond);
    return;
  }
  g.skip = 1;
  g.zero = true;
}

// The branch behind the skipped first one of an '#if 0' is read, unless it
// is an '#elif 0' itself.
void read_next_branch(CondGroups& g, const char* cond) {
  if (cond != nullptr && literal_zero(cond)) return;
  g.skip = 0;
  g.zero = false;
  ++g.read;
}

// The first #elif or #else of a read group begins its skipped lines; a
// stray one, outside any group, changes nothing. cond is the condition of
// an #elif, null for an #else.
void switch_group(CondGroups& g, const char* cond) {
  if (g.skip == 1 && g.zero) {
    read_next_branch(g, cond);
    return;
  }
  if (g.skip > 0 || g.read == 0) return;
  --g.read;
  g.skip = 1;
}

void switch_else(CondGroups& g, const char*) { switch_group(g, nullptr); }

void close_group(CondGroups& g, const char*) {
  if (g.skip > 0) {
    if (--g.skip == 0) g.zero = false;
  } else if (g.read > 0) {
    --g.read;
  }
}

struct GroupWord {
  const char* name;
  void (*step)(CondGroups& g, const char* cond);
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

bool cond_directive(Analysis& a, const char* text) {
  const char* end = nullptr;
  if (const GroupWord* w = group_word(text, end)) w->step(a.cond, end);
  return cond_skipping(a);
}

bool cond_skipping(const Analysis& a) { return a.cond.skip > 0; }

}  // namespace kelt
