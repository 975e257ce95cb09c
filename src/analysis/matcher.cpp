#include "analysis/matcher.h"

#include "analysis/syntax_graph.h"
#include "run/context.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

bool is_delimiter(char c) { return ctx.char_class[static_cast<unsigned char>(c)] & kClassDelimiter; }

// Number of leading pattern characters that agree with the text at at; the
// terminator of the line text differs from every pattern character.
int agreed(const SynNode& n, const char* at) {
  int i = 0;
  while (n.text[i] != '\0' && n.text[i] == at[i]) ++i;
  return i;
}

// Whether the pattern of n stands at at and passes the boundary and escape
// tests; end is set behind the matched text.
bool pattern_fits(const SynNode& n, char* at, char*& end) {
  int len = agreed(n, at);
  if (n.text[len] != '\0') return false;
  end = at + len;
  bool line_start = at == ctx.line_buf;
  if (n.match_flags & kBounded) {
    if (!is_delimiter(*end)) return false;
    if (!line_start && !is_delimiter(at[-1])) return false;
  }
  if ((n.match_flags & kNotAfterEscape) && !line_start && at[-1] == ctx.esc_char) return false;
  return true;
}

}  // namespace

void syn_match() {
  char* at = ctx.src_pos;
  SynNode* found = nullptr;
  char* end = at;
  SynNode* last = nullptr;
  for (SynNode* const* p = ctx.succ_list; *p; ++p) {
    last = *p;
    if (!pattern_fits(*last, at, end)) continue;
    // a predicate runs only once the pattern and its tests have passed
    if ((last->match_flags & kPredicate) && last->handler && last->handler(*last) != 0) continue;
    found = last;
    break;
  }
  if (!found) {
    found = last;
    end = at + agreed(*last, at);
  }
  ctx.cur_node = (found->match_flags & kRedirect) && found->target ? found->target : found;
  ctx.match_end = end;
}

void syn_match_close() {
  ctx.close_found = 0;
  char* end = nullptr;
  if (!pattern_fits(*ctx.end_node, ctx.src_pos, end)) return;
  ctx.src_pos = end;
  ctx.close_found = 1;
}

}  // namespace kelt
