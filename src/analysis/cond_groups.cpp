#include "analysis/cond_groups.h"

#include <cstring>

#include "analysis/syntax_graph.h"
#include "run/context.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

// cond_read counts the open groups whose first branch is read, cond_skip the
// skipped group and the groups nested in its skipped lines. A directive
// changes a count by one, and a line holds one directive at most, so
// neither count can pass line_no.
void open_group() {
  if (ctx.cond_skip > 0) ++ctx.cond_skip;
  else ++ctx.cond_read;
}

// The first #elif or #else of a read group begins its skipped lines; a
// stray one, outside any group, changes nothing.
void switch_group() {
  if (ctx.cond_skip > 0 || ctx.cond_read == 0) return;
  --ctx.cond_read;
  ctx.cond_skip = 1;
}

void close_group() {
  if (ctx.cond_skip > 0) --ctx.cond_skip;
  else if (ctx.cond_read > 0) --ctx.cond_read;
}

struct GroupWord {
  const char* name;
  void (*step)();
};

// The directives that open, switch or close a group; any other is no step.
constexpr GroupWord kGroupWords[] = {
    {"if", open_group},        {"ifdef", open_group},       {"ifndef", open_group},
    {"elif", switch_group},    {"elifdef", switch_group},   {"elifndef", switch_group},
    {"else", switch_group},    {"endif", close_group},
};

// The entry of the directive name at text, behind any blanks; null for
// another name.
const GroupWord* group_word(const char* text) {
  while (is_blank(*text)) ++text;
  const char* end = text;
  while (class_of(*end) & kClassWord) ++end;
  auto len = static_cast<size_t>(end - text);
  for (const GroupWord& w : kGroupWords)
    if (std::strlen(w.name) == len && std::memcmp(w.name, text, len) == 0) return &w;
  return nullptr;
}

}  // namespace

bool cond_directive(const char* text) {
  if (const GroupWord* w = group_word(text)) w->step();
  return cond_skipping();
}

bool cond_skipping() { return ctx.cond_skip > 0; }

}  // namespace kelt
