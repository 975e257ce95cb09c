#include "analysis/plain_run.h"

#include <array>
#include <cstdint>

#include "analysis/analysis_state.h"
#include "analysis/matcher.h"
#include "analysis/node_ids.h"
#include "analysis/syntax_graph.h"
#include "analysis/text_copy.h"
#include "base/context.h"

namespace kelt {
namespace {

bool is_word(char c) { return class_of(c) & kClassWord; }

// Whether a token of node n goes out just as it stands: copied by itself,
// and not a tab, which is dropped.
bool copied_as_is(const SynNode* n) { return copied_plain(n) && n->id != kIdTab; }

// How a run goes on at a byte, as bits: a token of that one byte or the word
// it begins; kAsk: the node is not known from the byte alone, and the matcher
// is asked at the text; kBlank1: a blank that may stand before a token.
// None: the run ends there.
enum Step : uint8_t { kChar = 0x01, kWord = 0x02, kAsk = 0x04, kBlank1 = 0x08 };

// The steps of one successor list, by byte, made from its sure nodes.
struct StepTable {
  SynNode* const* list = nullptr;
  std::array<SynNode*, 256> sure{};
  std::array<uint8_t, 256> step{};
};

// A blank is part of a run only as one blank before a token, which is copied
// as it stands; a line end or the terminator ends the run.
uint8_t step_of(const SureTable& s, char c) {
  if (c == '\n' || c == '\0') return 0;
  SynNode* sure = s.sure[static_cast<unsigned char>(c)];
  if (is_blank(c)) return copied_as_is(sure) ? kBlank1 : 0;
  uint8_t extent = is_word(c) ? kWord : kChar;
  if (sure == nullptr) return s.possible[static_cast<unsigned char>(c)] ? extent | kAsk : 0;
  return copied_as_is(sure) ? extent : 0;
}

std::array<StepTable, kSureLists> build_tables() {
  std::array<StepTable, kSureLists> tables;
  for (int slot = 0; slot < kSureLists; ++slot) {
    const SureTable s = syn_sure_table(slot);
    StepTable& t = tables[static_cast<size_t>(slot)];
    t.list = s.list;
    t.sure = s.sure;
    for (int b = 0; b < 256; ++b) t.step[b] = step_of(s, static_cast<char>(b));
  }
  return tables;
}

// A table per successor list that the matcher has sure nodes for, in the
// matcher's slot of the list, built from the constant graph before the
// program begins and never changed.
const std::array<StepTable, kSureLists> kTables = build_tables();

// The step table of the current successor list; null when the matcher has
// no sure nodes for it.
const StepTable* step_table(const Analysis& a) {
  int slot = syn_sure_slot(a.succ_list);
  return slot < 0 ? nullptr : &kTables[static_cast<size_t>(slot)];
}

char* word_end(char* p) {
  while (is_word(*p)) ++p;
  return p;
}

// The end of the token at p, on the line that begins at line, that goes out
// as it stands, with last set to its node; p when the token at p is not one.
char* token_end(const StepTable& t, const char* line, char* p, SynNode*& last) {
  auto b = static_cast<unsigned char>(*p);
  uint8_t step = t.step[b];
  if (step & kAsk) {
    SynNode* n = syn_sure_match(t.list, line, p);
    if (!copied_as_is(n)) return p;
    last = n;
  } else if (step & (kChar | kWord)) {
    last = t.sure[b];
  } else {
    return p;
  }
  return step & kWord ? word_end(p + 1) : p + 1;
}

}  // namespace

char* plain_run_end(const Analysis& a, char* from, SynNode*& last) {
  const StepTable* t = step_table(a);
  if (t == nullptr) return from;
  // a blank goes out as one blank once something of the line has gone out
  bool blank_kept = a.text_state != kStateLineStart;
  char* end = from;
  for (char* p = from;; p = end) {
    if (blank_kept && (t->step[static_cast<unsigned char>(*p)] & kBlank1)) ++p;
    char* next = token_end(*t, a.run.ctx.line_buf, p, last);
    if (next == p) return end;
    end = next;
    blank_kept = true;
  }
}

}  // namespace kelt
