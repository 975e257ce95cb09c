#include "analysis/text_copy.h"

#include "analysis/analysis_state.h"
#include "analysis/control_macro.h"
#include "analysis/function_scan.h"
#include "analysis/matcher.h"
#include "analysis/node_ids.h"
#include "analysis/plain_run.h"
#include "analysis/reader.h"
#include "analysis/syntax_graph.h"
#include "base/context.h"
#include "workfile/comment_map.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

bool is_word(char c) { return class_of(c) & kClassWord; }

// src_pos moves over the blanks and tabs at it.
void skip_blanks(Analysis& a) {
  char* p = a.src_pos;
  while (is_blank(*p)) ++p;
  a.src_pos = p;
}

void emit(Analysis& a, char c, int16_t state) {
  wrk_put_char(a.run.files.workfile, c);
  a.text_state = state;
}

void mark_text(Analysis& a) { a.line_marks |= kMarkText; }

bool at_line_end(char c) { return c == '\n' || c == '\0'; }

// Whether the blank at p, in text whose blank runs are squeezed, goes out as
// it stands: it is alone, more of the line follows, and something of the
// line has gone out before it (line_begun).
bool blank_as_is(const char* p, bool line_begun) {
  return *p == ' ' && line_begun && !is_blank(p[1]) && !at_line_end(p[1]);
}

// The characters at src_pos that are copied just as they stand, up to a
// blank, a line end or the first character of the pattern that ends the
// text (none, when that pattern is empty): they go out in one piece. With
// squeezed, a blank that goes out as it stands is copied with them.
void put_plain_run(Analysis& a, bool kept, bool squeezed) {
  const char first = a.end_node->text[0];
  if (first == '\0') return;
  const char* from = a.src_pos;
  const char* p = from;
  for (;; ++p) {
    while (*p != first && !is_blank(*p) && !at_line_end(*p)) ++p;
    bool line_begun = p != from || a.text_state != kStateLineStart;
    if (!squeezed || *p == first || !blank_as_is(p, line_begun)) break;
  }
  if (p == from) return;
  if (kept) {
    wrk_put_text(a.run.files.workfile, from, p - from);
    a.text_state = kStateText;
  }
  a.src_pos += p - from;
}

// A comment that follows a structure end on a line without text is dropped.
bool comment_kept(Analysis& a) {
  return !(a.line_marks == kMarkEnd && (a.run.ctx.text_flags & kDropEndComment));
}

// One comment character: a tab becomes a blank.
void put_comment_char(Analysis& a, char c) {
  if (c == '\t') emit(a, ' ', kStateBlank);
  else emit(a, c, kStateText);
}

// Opens a comment: the comment mark stands for its opening characters.
bool begin_comment(Analysis& a) {
  bool kept = comment_kept(a);
  if (kept) {
    if (cmap_is_open(a.run.files.comments))
      cmap_begin(a.run.files.comments, wrk_text_pos(a.run.files.workfile));
    emit(a, a.run.ctx.cmt_mark, kStateText);
    mark_text(a);
  }
  a.src_pos = a.match_end;
  return kept;
}

void end_comment(Analysis& a, bool kept) {
  if (a.fscan_on) fscan_comment_end(a, kept);
  if (kept && cmap_is_open(a.run.files.comments))
    cmap_end(a.run.files.comments, wrk_text_pos(a.run.files.workfile));
}

// A run of blanks and tabs: one blank in a line, nothing at its start, and a
// single line end when it reaches the end of the line; the run goes on over
// the following lines.
void squeeze_blanks(Analysis& a) {
  bool blank_due = a.text_state != kStateLineStart;
  for (;;) {
    skip_blanks(a);
    if (*a.src_pos != '\n') break;
    if (a.text_state != kStateLineStart) wrk_put_char(a.run.files.workfile, '\n');
    a.text_state = kStateLineStart;
    blank_due = false;
    src_read_line(a);
    if (a.src_eof) break;
  }
  if (blank_due) emit(a, ' ', kStateBlank);
}

// At the end of a line text inside a comment or literal: writes the line end
// (when there is one and it is wanted) and reads the next line. False when
// the source has ended.
bool next_line(Analysis& a, bool write_end) {
  if (*a.src_pos == '\n' && write_end && a.text_state != kStateLineStart) {
    emit(a, '\n', kStateLineStart);
  }
  src_read_line(a);
  return !a.src_eof;
}

void copy_comment(Analysis& a) {
  a.end_node = a.copy_node->target;
  if (a.fscan_on) fscan_comment_begin(a);
  bool kept = begin_comment(a);
  bool squeezed = kept && (a.run.ctx.text_flags & kSqueezeComments);
  for (;;) {
    put_plain_run(a, kept, squeezed);
    char c = *a.src_pos;
    if (is_blank(c) && squeezed) {
      squeeze_blanks(a);
      if (a.src_eof) return;
    } else if (at_line_end(c)) {
      if (!next_line(a, kept)) return;
    } else {
      syn_match_close(a);
      if (a.close_found) {
        end_comment(a, kept);
        return;
      }
      if (kept) put_comment_char(a, c);
      ++a.src_pos;
    }
  }
}

// A comment up to the end of the line; the line end stays for the main loop.
void copy_line_comment(Analysis& a) {
  if (a.fscan_on) fscan_comment_begin(a);
  bool kept = begin_comment(a);
  for (char c = *a.src_pos; !at_line_end(c); c = *a.src_pos) {
    if (is_blank(c) && (a.run.ctx.text_flags & kSqueezeComments)) {
      if (kept) emit(a, ' ', kStateBlank);
      skip_blanks(a);
    } else {
      if (kept) put_comment_char(a, c);
      ++a.src_pos;
    }
  }
  end_comment(a, kept);
}

// In a directive line and in a skipped branch (-m) a literal ends at the end
// of its line, as C's preprocessor reads them (#error don't), unless a
// backslash continues the directive; in code it goes on. Whether it ends
// at src_pos: at such a line end, behind any blanks.
bool literal_ends_here(const Analysis& a) {
  bool skipped = a.succ_list == skip_list;
  if (!skipped && a.succ_list != dir_list) return false;
  const char* p = a.src_pos;
  while (is_blank(*p)) ++p;
  if (*p != '\n') return false;
  return skipped || p == a.run.ctx.line_buf || p[-1] != kEscape;
}

// A character or string literal behind its opening quote, up to the next
// quote of the same kind that is not escaped; the closing quote is written.
void copy_literal(Analysis& a) {
  a.end_node = a.cur_node;
  bool squeezed = a.run.ctx.text_flags & kSqueezeLiterals;
  for (;;) {
    put_plain_run(a, true, squeezed);
    char c = *a.src_pos;
    if ((c == '\n' || (is_blank(c) && squeezed)) && literal_ends_here(a)) break;
    if (is_blank(c) && squeezed) {
      squeeze_blanks(a);
      if (a.src_eof) break;
    } else if (at_line_end(c)) {
      if (!next_line(a, true)) break;
    } else {
      emit(a, c, kStateText);
      syn_match_close(a);
      if (a.close_found) break;
      ++a.src_pos;
    }
  }
  mark_text(a);
}

// Statement text: a blank run, a run of word characters, or one character.
void copy_statement_token(Analysis& a) {
  char c = *a.src_pos;
  if (is_blank(c)) {
    squeeze_blanks(a);
    return;
  }
  if (is_word(c)) {
    const char* from = a.src_pos;
    const char* p = from;
    while (is_word(*p)) ++p;
    if (a.fscan_on) fscan_token(a, from, p - from);
    macro_text(a, from, p - from);
    wrk_put_text(a.run.files.workfile, from, p - from);
    a.src_pos += p - from;
  } else {
    if (a.fscan_on) fscan_token(a, a.src_pos, 1);
    macro_text(a, a.src_pos, 1);
    wrk_put_char(a.run.files.workfile, c);
    ++a.src_pos;
  }
  a.text_state = kStateText;
  mark_text(a);
}

// Whether the line text and the source go on at src_pos.
bool text_goes_on(Analysis& a) { return *a.src_pos != '\0' && !a.src_eof; }

// The run of tokens at src_pos that go out just as they stand, in one piece;
// the node of its last token becomes the current node, as there.
void copy_run(Analysis& a) {
  char* from = a.src_pos;
  char* end = plain_run_end(a, from, a.cur_node);
  if (end == from) return;
  macro_text(a, from, end - from);
  wrk_put_text(a.run.files.workfile, from, end - from);
  a.src_pos = end;
  a.text_state = kStateText;
  mark_text(a);
}

// Whether only blanks and tabs stand between p and the end of its line text.
bool blanks_to_line_end(const char* p) {
  while (is_blank(*p)) ++p;
  return at_line_end(*p);
}

// A tab between two tokens is a blank run like any other; one that the line
// end follows (behind blanks or not) is passed over, so that the line end
// and the lines behind it come out as they do behind no tab at all.
void copy_tab(Analysis& a) {
  if (blanks_to_line_end(a.src_pos)) ++a.src_pos;
  else squeeze_blanks(a);
}

void copy_plain_token(Analysis& a, uint8_t id) {
  if (id == kIdTab) copy_tab(a);
  else copy_statement_token(a);
}

// The token of a.copy_node, then as many tokens in a row as are sure to be
// copied by themselves, with nothing for the main loop to do between them:
// no watch is on, a.copy_node has no post-action, and the matcher knows the
// node of each next token from its first character, or, inside a run that
// goes out as it stands, from its text without a predicate to run. Copying
// such a token here gives what the main loop would; the node it would have
// matched becomes the current node, as there. The function scan sees
// statement tokens one by one, so while it runs there are no runs.
void copy_plain(Analysis& a) {
  copy_plain_token(a, a.copy_node->id);
  if (a.hook_flags != 0 || (a.copy_node->act_flags & kPostAction)) return;
  SynNode* const* sure = syn_sure_nodes(a.succ_list);
  if (sure == nullptr) return;
  for (;;) {
    if (!a.fscan_on && text_goes_on(a)) copy_run(a);
    if (!text_goes_on(a)) return;
    SynNode* n = sure[static_cast<unsigned char>(*a.src_pos)];
    if (!copied_plain(n)) return;
    a.cur_node = a.copy_node = n;
    copy_plain_token(a, n->id);
  }
}

// The opening quote of a literal, then the literal.
void copy_quoted(Analysis& a) {
  if (a.fscan_on) fscan_token(a, a.src_pos, 1);
  macro_text(a, a.src_pos, 1);
  emit(a, *a.src_pos, kStateText);
  mark_text(a);
  ++a.src_pos;
  copy_literal(a);
}

// The text nodes with a copier of their own, which reads on past the token;
// every other text node is copied by copy_plain.
using Copy = void (*)(Analysis& a);

struct Copier {
  uint8_t id;
  Copy copy;
};
constexpr Copier kCopiers[] = {
    {kIdComment, copy_comment},
    {kIdLineComment, copy_line_comment},
    {kIdCharQuote, copy_quoted},
    {kIdStringQuote, copy_quoted},
};

Copy copier_of(uint8_t id) {
  for (const Copier& c : kCopiers)
    if (c.id == id) return c.copy;
  return copy_plain;
}

}  // namespace

bool copied_plain(const SynNode* n) {
  return n != nullptr && n->group == kGroupText && !(n->act_flags & kPostAction) &&
         copier_of(n->id) == copy_plain;
}

void copy_text(Analysis& a) {
  a.copy_node = a.cur_node;
  copier_of(a.copy_node->id)(a);
}

}  // namespace kelt
