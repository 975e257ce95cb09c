#include "generate/placement.h"

#include <algorithm>
#include <cstring>

#include "analysis/syntax_graph.h"
#include "generate/box_entry.h"
#include "generate/drawing.h"
#include "run/context.h"
#include "run/settings.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

// The characters of the text that go on one line: up to room of them,
// stopping at a line feed.
int64_t run_length(const char* p, int64_t n, int64_t room) {
  int64_t len = std::min(n, room);
  if (len <= 0) return 0;
  if (const void* lf = std::memchr(p, '\n', static_cast<size_t>(len)))
    len = static_cast<const char*>(lf) - p;
  return len;
}

void set_text_area_to(BoxEntry& b, int64_t col, int64_t width) {
  b.text_col = col;
  b.text_width = width;
}

// Places the condition (or expression) text that follows a label: its first
// part on the label's line, the rest below it in the continuation area.
void place_label_text(BoxEntry& b, int64_t label_len) {
  const Settings& s = settings;
  int64_t room = b.width - label_len - s.cont_indent - s.text_gap;
  if (b.max_line < ctx.out_line) b.max_line = ctx.out_line;
  if (ctx.next_len < room) room = ctx.next_len;
  wrk_read_next();
  int64_t k = 0;
  while (k < room && ctx.line_buf[k] != '\n') ++k;
  // With no room beside the label nothing goes back onto its line, so the
  // text below cannot overwrite the label.
  if (k > 0) {
    --ctx.out_line;
    set_text_area_to(b, b.text_col + s.text_indent + label_len,
                     b.text_width - s.text_indent - label_len);
    ctx.put_text = ctx.line_buf;
    ctx.text_len = k;
    put_text_box();
  }
  set_text_area_to(b, b.left + s.text_indent + s.cont_indent,
                   b.width - s.text_indent - s.cont_indent - s.text_gap);
  if (ctx.rec_len - k > 0) {
    ctx.put_text = ctx.line_buf + k;
    ctx.text_len = ctx.rec_len - k;
    put_text_box();
  }
}

}  // namespace

void put_rule() {
  BoxEntry& b = *ctx.box_top;
  draw(&Drawing::rule, ctx.out_line + 1, b);
  b.flags = static_cast<uint8_t>((b.flags | BoxEntry::RULED) & ~BoxEntry::RULE_DUE);
}

void put_text_box() {
  BoxEntry& b = *ctx.box_top;
  if (b.flags & BoxEntry::RULE_DUE) {
    if (b.flags & BoxEntry::RULED)
      b.flags &= static_cast<uint8_t>(~BoxEntry::RULE_DUE);
    else
      put_rule();
  }
  // no character fits a box without text width: the text is dropped
  if (b.text_width <= 0) return;
  const char* p = ctx.put_text;
  int64_t n = ctx.text_len;
  bool blank_first = false;  // a cut line goes on with one blank
  while (n > 0 || blank_first) {
    int64_t lead = blank_first ? 1 : 0;
    int64_t len = run_length(p, n, b.text_width - lead);
    if (len > 0 || blank_first) {
      draw(&Drawing::text, ctx.out_line + 1, b.text_col + lead, p, len, blank_first);
      b.flags &= static_cast<uint8_t>(~BoxEntry::RULED);
    }
    blank_first = false;
    p += len;
    n -= len;
    if (n == 0) break;
    if (*p == '\n') {
      ++p;
      --n;
      continue;
    }
    while (n > 0 && *p == ' ') {
      ++p;
      --n;
    }
    // in a text width of 1 the blank would fill every line: none is put back
    blank_first = b.text_width > 1;
  }
}

void put_label() {
  const char* label = ctx.label_node != nullptr ? ctx.label_node->text : "";
  put_label_text(label, static_cast<int64_t>(std::strlen(label)));
}

void put_label_text(const char* label, int64_t len) {
  BoxEntry& b = *ctx.box_top;
  std::memmove(ctx.line_buf, label, static_cast<size_t>(len));
  ctx.put_text = ctx.line_buf;
  ctx.text_len = len;
  draw(&Drawing::label_begin);
  put_text_box();
  if (ctx.next_type == kRecText) {
    place_label_text(b, len);
  } else {
    const Settings& s = settings;
    set_text_area_to(b, b.left + s.cont_indent, b.width - s.cont_indent - s.text_gap);
  }
  draw(&Drawing::label_end);
}

}  // namespace kelt
