#include "analysis/matcher.h"

#include <array>
#include <bit>
#include <cstdint>

#include "analysis/analysis_state.h"
#include "analysis/syntax_graph.h"
#include "base/context.h"

namespace kelt {
namespace {

bool is_delimiter(char c) { return class_of(c) & kClassDelimiter; }

// Number of leading pattern characters that agree with the text at at; the
// terminator of the line text differs from every pattern character.
int agreed(const SynNode& n, const char* at) {
  int i = 0;
  while (n.text[i] != '\0' && n.text[i] == at[i]) ++i;
  return i;
}

// The escape test of a token on the line that begins at line: the character
// before it is the escape character.
bool after_escape(const char* line, const char* at) { return at != line && at[-1] == kEscape; }

// The escape test of a closing quote: an odd number of escape characters
// stand directly before it on the line, so that "a\\" ends at its quote.
bool escaped(const char* line, const char* at) {
  bool odd = false;
  for (const char* p = at; p != line && p[-1] == kEscape; --p) odd = !odd;
  return odd;
}

// Whether the pattern of n stands at at, on the line that begins at line,
// and passes the boundary test and the escape test given, with the match
// flags flags; end is set behind the matched text.
bool pattern_fits(const SynNode& n, uint8_t flags, const char* line, char* at, char*& end,
                  bool (*is_escaped)(const char* line, const char* at)) {
  int len = agreed(n, at);
  if (n.text[len] != '\0') return false;
  end = at + len;
  bool line_start = at == line;
  if (flags & kBounded) {
    if (!is_delimiter(*end)) return false;
    if (!line_start && !is_delimiter(at[-1])) return false;
  }
  if ((flags & kNotAfterEscape) && is_escaped(line, at)) return false;
  return true;
}

// A successor list by first character: for every byte, the positions of the
// entries whose pattern begins with it or is empty, as bits in list order. An
// entry whose pattern begins with another byte cannot match there, so it is
// not compared at all.
// sure: for every byte, the node a match at a text that begins with it is
// sure to give, without comparing or testing anything more; null where that
// takes more than the byte.
struct ListIndex {
  SynNode* const* list = nullptr;
  SynNode* last = nullptr;
  std::array<uint32_t, 256> by_char{};
  std::array<SynNode*, 256> sure{};
};

// A mask holds a bit for every entry of a list.
constexpr int kIndexedMax = 32;
static_assert(kSuccCount <= kIndexedMax && kModernCount <= kIndexedMax &&
              kDirCount <= kIndexedMax && kSkipCount <= kIndexedMax);

// The successor lists of the program, by slot: the ones with an index.
constexpr SynNode* const* kIndexedLists[kSureLists] = {succ_list, modern_list, dir_list,
                                                       skip_list};

// The node a match on n is sure to stand for: none for a node that redirects,
// which its predicate decides.
SynNode* sure_node(SynNode* n) { return n->match_flags & kRedirect ? nullptr : n; }

// What a text that begins with byte b is sure to match: the last entry when
// no entry can match there, the one entry that can when its pattern is b
// alone and has no test to pass; else null.
SynNode* sure_match(const ListIndex& x, int b) {
  uint32_t m = x.by_char[b];
  if (m == 0) return sure_node(x.last);
  if (!std::has_single_bit(m)) return nullptr;
  SynNode* n = x.list[std::countr_zero(m)];
  bool alone = n->text[0] == static_cast<char>(b) && n->text[1] == '\0';
  bool tested = n->match_flags & (kBounded | kNotAfterEscape | kPredicate);
  return alone && !tested ? sure_node(n) : nullptr;
}

ListIndex build_index(SynNode* const* list) {
  ListIndex x;
  int count = 0;
  while (list[count] != nullptr) ++count;
  x.list = list;
  x.last = list[count - 1];
  for (int i = 0; i < count; ++i) {
    auto first = static_cast<unsigned char>(list[i]->text[0]);
    for (int b = 0; b < 256; ++b)
      if (first == '\0' || first == b) x.by_char[b] |= uint32_t{1} << i;
  }
  for (int b = 0; b < 256; ++b) x.sure[b] = sure_match(x, b);
  return x;
}

std::array<ListIndex, kSureLists> build_indexes() {
  std::array<ListIndex, kSureLists> x;
  for (int slot = 0; slot < kSureLists; ++slot) x[slot] = build_index(kIndexedLists[slot]);
  return x;
}

// The indexes of the program's lists, by slot, built from the constant graph
// before the program begins (the graph and the lists are constant-initialised)
// and never changed.
const std::array<ListIndex, kSureLists> kIndexes = build_indexes();

// The index of list; null for a list that is matched entry by entry.
const ListIndex* index_of(SynNode* const* list) {
  for (const ListIndex& x : kIndexes)
    if (x.list == list) return &x;
  return nullptr;
}

// Whether n is the match at at: its pattern fits, and its predicate, which
// runs only once the pattern and its tests have passed, accepts it.
bool accepts(Analysis& a, SynNode& n, char* at, char*& end) {
  if (!pattern_fits(n, n.match_flags, a.run.ctx.line_buf, at, end, after_escape)) return false;
  if (!(n.match_flags & kPredicate)) return true;
  Handler h = handler_of(a, n);
  return !(h && h(a, n) != 0);
}

// The first entry of the list that matches at at, or else its last entry
// with end unset.
SynNode* first_match(Analysis& a, SynNode* const* list, char* at, char*& end, bool& matched) {
  matched = true;
  if (const ListIndex* x = index_of(list)) {
    for (uint32_t m = x->by_char[static_cast<unsigned char>(*at)]; m != 0; m &= m - 1) {
      SynNode* n = list[std::countr_zero(m)];
      if (accepts(a, *n, at, end)) return n;
    }
    matched = false;
    return x->last;
  }
  SynNode* const* p = list;
  for (; p[1] != nullptr; ++p)
    if (accepts(a, **p, at, end)) return *p;
  matched = accepts(a, **p, at, end);
  return *p;
}

}  // namespace

void syn_match(Analysis& a) {
  char* at = a.src_pos;
  char* end = at;
  // a predicate may switch lists: this match ends on the list it began with
  bool matched = false;
  SynNode* found = first_match(a, a.succ_list, at, end, matched);
  // no entry matches: the last one, the blank, stands for the character
  if (!matched) end = at + agreed(*found, at);
  a.match_node = found;
  a.cur_node = resolved(a, found);
  a.match_end = end;
}

SynNode* const* syn_sure_nodes(SynNode* const* list) {
  const ListIndex* x = index_of(list);
  return x != nullptr ? x->sure.data() : nullptr;
}

int syn_sure_slot(SynNode* const* list) {
  const ListIndex* x = index_of(list);
  return x != nullptr ? static_cast<int>(x - kIndexes.data()) : -1;
}

SynNode* syn_sure_match(SynNode* const* list, const char* line, char* at) {
  const ListIndex* x = index_of(list);
  if (x == nullptr) return nullptr;
  auto b = static_cast<unsigned char>(*at);
  if (x->sure[b] != nullptr) return x->sure[b];
  char* end = at;
  for (uint32_t m = x->by_char[b]; m != 0; m &= m - 1) {
    const SynNode& n = *x->list[std::countr_zero(m)];
    if (pattern_fits(n, n.match_flags, line, at, end, after_escape)) return nullptr;
  }
  return sure_node(x->last);
}

namespace {

bool sure_possible(const ListIndex& x, unsigned char b) {
  if (x.sure[b] != nullptr) return true;
  for (uint32_t m = x.by_char[b]; m != 0; m &= m - 1) {
    const SynNode& n = *x.list[std::countr_zero(m)];
    bool tested = n.match_flags & (kBounded | kNotAfterEscape);
    if (!tested && (n.text[0] == '\0' || n.text[1] == '\0')) return false;
  }
  return true;
}

}  // namespace

bool syn_sure_possible(SynNode* const* list, char c) {
  const ListIndex* x = index_of(list);
  return x != nullptr && sure_possible(*x, static_cast<unsigned char>(c));
}

SureTable syn_sure_table(int slot) {
  const ListIndex x = build_index(kIndexedLists[slot]);
  SureTable t;
  t.list = x.list;
  t.sure = x.sure;
  for (int b = 0; b < 256; ++b) t.possible[b] = sure_possible(x, static_cast<unsigned char>(b));
  return t;
}

void syn_match_close(Analysis& a) {
  a.close_found = 0;
  char* end = nullptr;
  const SynNode& n = *a.end_node;
  if (!pattern_fits(n, match_flags_of(a, n), a.run.ctx.line_buf, a.src_pos, end, escaped)) return;
  a.src_pos = end;
  a.close_found = 1;
}

}  // namespace kelt
