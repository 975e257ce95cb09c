#include "generate/placement.h"

#include <algorithm>
#include <cstring>

#include "analysis/node_ids.h"
#include "analysis/syntax_graph.h"
#include "generate/box_entry.h"
#include "base/display_width.h"
#include "generate/drawing.h"
#include "base/context.h"
#include "base/settings.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

void set_text_area_to(BoxEntry& b, int64_t col, int64_t width) {
  b.text_col = col;
  b.text_width = width;
}

void begin_flow(Generation& g, bool first_only) {
  BoxEntry& b = *g.stack.top;
  if (b.flags & BoxEntry::RULE_DUE) {
    if (b.flags & BoxEntry::RULED)
      b.flags &= static_cast<uint8_t>(~BoxEntry::RULE_DUE);
    else
      put_rule(g);
  }
  g.place.flow = Flow{};
  g.place.flow.box = &b;
  g.place.flow.first_only = first_only;
}

void new_line(Flow& flow, bool lead) {
  flow.used = lead ? 1 : 0;
  flow.lead = lead;
  flow.pad = false;
  flow.drawn = false;
}

// Draws n bytes at the end of the current line: the first piece of a line
// goes onto the next output line, a later one onto the line drawn last.
void draw_piece(Generation& g, const char* p, int64_t n, int64_t width) {
  Flow& flow = g.place.flow;
  BoxEntry& b = *flow.box;
  if (flow.drawn) {
    draw(g, &Drawing::text, g.canvas.out_line, b.text_col + flow.used - width, p, n, false);
  } else {
    if (flow.label_line) --g.canvas.out_line;
    flow.label_line = false;
    int64_t col = b.text_col + (flow.lead ? 1 : 0) + (flow.pad ? 1 : 0);
    draw(g, &Drawing::text, g.canvas.out_line + 1, col, p, n, flow.lead);
  }
  flow.drawn = true;
  b.flags &= static_cast<uint8_t>(~BoxEntry::RULED);
}

// A wide character in column col whose second column begins a page of a
// drawing that is split into pages would be cut in two by the split.
bool splits_wide(const Run& run, int64_t col, int width) {
  int64_t pages = run.ctx.page_count;
  return width == 2 && pages >= 2 && pages <= 10 && (col + 1) % run.settings.page_width == 0;
}

// Whether a character of the given width fits into room columns from col on.
bool fits(const Run& run, int64_t col, int width, int64_t room) {
  return width <= room && !splits_wide(run, col, width);
}

// In the measuring pass a line has all the room it takes.
constexpr int64_t kUncutRoom = INT64_MAX / 4;

const LayoutRules& rules(const Generation& g) { return rules_of(g.layout); }

// The reading layout breaks a line that stopped at q, where room ran out,
// at the last token boundary behind p, if there is one.
const char* back_to_break(const Flow& flow, const char* p, const char* q) {
  int64_t at = last_break(p, q - p, flow.literal);
  return at > 0 ? p + at : q;
}

// Whether the current line holds nothing yet but its leading blanks.
bool fresh_line(const Flow& flow) {
  return flow.used == (flow.lead ? 1 : 0) + (flow.pad ? 1 : 0) && !flow.drawn;
}

// Behind the word that runs on past q, where the room ended: the next place
// to break, or the line feed or end of the text.
const char* on_to_break(const Flow& flow, const char* p, const char* q, const char* end) {
  const void* lf = std::memchr(q, '\n', static_cast<size_t>(end - q));
  const char* line_end = lf != nullptr ? static_cast<const char*>(lf) : end;
  return p + next_break(p, line_end - p, flow.literal, q - p);
}

// Takes the characters at p that fit on the current line, up to a line feed,
// and draws them; returns behind the last one taken.
const char* take_run(Generation& g, const char* p, const char* end) {
  Flow& flow = g.place.flow;
  // a word that ran on past the box's width leaves no room on its line
  int64_t room = rules(g).uncut ? kUncutRoom : std::max<int64_t>(0, flow.box->text_width - flow.used);
  // a zero-width character that would begin a line stands on a blank
  if (flow.used == 0 && static_cast<unsigned char>(*p) >= 0x80 && text_char(p, end - p).width == 0) {
    new_line(flow, true);
    --room;
  }
  int64_t width = 0;
  const char* q = p;
  while (q < end && *q != '\n') {
    // a run of characters of one byte and one column, up to a line feed
    auto len = static_cast<size_t>(std::min<int64_t>(room, end - q));
    if (const void* lf = std::memchr(q, '\n', len)) len = static_cast<size_t>(static_cast<const char*>(lf) - q);
    const char* r = q + ascii_run_end(q, 0, static_cast<int64_t>(len));
    room -= r - q;
    width += r - q;
    q = r;
    if (q == end || static_cast<unsigned char>(*q) < 0x80) break;
    TextChar c = text_char(q, end - q);
    if (!fits(g.run, flow.box->text_col + flow.used + width, c.width, room)) break;
    room -= c.width;
    width += c.width;
    q += c.len;
  }
  if (rules(g).whole_words) {
    bool cut = q < end && *q != '\n';
    const char* b = cut ? back_to_break(flow, p, q) : q;
    // a word wider than the room: a line of its own, as wide as it is; beside
    // a label, whose line the box is not measured for, it goes below
    if (cut && b == q) b = fresh_line(flow) && !flow.first_only ? on_to_break(flow, p, q, end) : p;
    if (b != q) width = display_width(p, b - p);
    q = b;
    flow.literal = state_after(p, q - p, flow.literal);
  }
  flow.used += width;
  if (q > p) draw_piece(g, p, q - p, width);
  return q;
}

// The line ends: a line cut just before holds at least its blank.
void end_line(Generation& g) {
  Flow& flow = g.place.flow;
  if (flow.lead && !flow.drawn) draw_piece(g, "", 0, 0);
  new_line(flow, false);
  flow.literal = LiteralState{};
}

// The character at p does not fit on the current line. On a line that
// holds nothing else, a wide character that a page split would cut goes one
// column on, behind a blank (one more behind the leading blank), where the
// box has room; else it goes without the leading blank, or, wider than the
// box, is left out. Otherwise the line is cut before it.
const char* cut_before(const Run& run, Flow& flow, const char* p, const char* end) {
  if (fresh_line(flow)) {
    TextChar c = text_char(p, end - p);
    bool room = flow.box->text_width > flow.used + c.width;
    if (!flow.pad && room && splits_wide(run, flow.box->text_col + flow.used, c.width)) {
      bool pad = flow.lead;
      new_line(flow, true);
      flow.pad = pad;
      flow.used += pad ? 1 : 0;
      return p;
    }
    if (flow.lead) {
      new_line(flow, false);
      return p;
    }
    return p + c.len;
  }
  new_line(flow, false);
  if (*p == ' ') {
    flow.skipping = true;
    return p;
  }
  // in a text width of 1 the blank would fill every line: none is put back
  new_line(flow, flow.box->text_width > 1);
  return p;
}

// Places n bytes; returns how many were taken, all of them unless the text
// ended with its first line.
int64_t put_piece(Generation& g, const char* text, int64_t n) {
  Flow& flow = g.place.flow;
  if (flow.box->text_width <= 0 && !rules(g).uncut) return flow.first_only ? 0 : n;
  const char* p = text;
  const char* end = text + n;
  while (p < end && !flow.done) {
    if (flow.skipping) {
      while (p < end && *p == ' ') ++p;
      if (p == end) break;
      flow.skipping = false;
      new_line(flow, flow.box->text_width > 1);
    }
    if (*p != '\n') p = take_run(g, p, end);
    if (p == end) break;
    flow.done = flow.first_only;
    if (flow.done) break;
    if (*p == '\n') {
      end_line(g);
      ++p;
    } else {
      p = cut_before(g.run, flow, p, end);
    }
  }
  return p - text;
}

// A text that ends behind a cut, in its blanks, ends with a line of the one
// blank that a cut line begins with.
void end_flow(Generation& g) {
  Flow& flow = g.place.flow;
  if (flow.skipping) new_line(flow, flow.box->text_width > 1);
  end_line(g);
  flow.skipping = false;
}

// Feeds the current record from byte from on, then the records that
// continue it, until the text ends or, beside a label, its first line has.
// Returns the bytes of the current record taken.
int64_t feed_records(Generation& g, int64_t from) {
  Workfile& w = g.run.files.workfile;
  int64_t taken = from + put_piece(g, g.run.ctx.line_buf + from, w.rec_len - from);
  while (!g.place.flow.done && w.next_type == kRecTextMore) {
    wrk_read_next(w, g.run.ctx.line_buf);
    taken = put_piece(g, g.run.ctx.line_buf, w.rec_len);
  }
  return taken;
}

// The room of a condition's line: in the reading layout the condition of an
// if or switch wraps at its own limit.
int64_t condition_room(const Generation& g, const BoxEntry& b, int64_t room) {
  if (!rules(g).measured || b.node == nullptr) return room;
  bool header = b.node->id == kIdIf || b.node->id == kIdSwitch;
  return header ? std::min(room, kConditionLimit) : room;
}

// Places the condition (or expression) text that follows a label: its first
// line on the label's line, the rest below it in the continuation area.
void place_label_text(Generation& g, BoxEntry& b, int64_t label_len) {
  const Settings& s = g.run.settings;
  if (b.max_line < g.canvas.out_line) b.max_line = g.canvas.out_line;
  wrk_read_next(g.run.files.workfile, g.run.ctx.line_buf);
  int64_t col = b.text_col;
  int64_t width = b.text_width;
  set_text_area_to(b, col + s.text_indent + label_len,
                   condition_room(g, b, width - s.text_indent - label_len));
  begin_flow(g, true);
  // With no room beside the label nothing goes back onto its line, so the
  // text below cannot overwrite the label.
  g.place.flow.label_line = true;
  int64_t taken = feed_records(g, 0);
  set_text_area_to(b, b.left + s.text_indent + s.cont_indent,
                   condition_room(g, b, b.width - s.text_indent - s.cont_indent - s.text_gap));
  begin_flow(g, false);
  feed_records(g, taken);
  end_flow(g);
}

}  // namespace

void put_rule(Generation& g) {
  BoxEntry& b = *g.stack.top;
  draw(g, &Drawing::rule, g.canvas.out_line + 1, b);
  b.flags = static_cast<uint8_t>((b.flags | BoxEntry::RULED) & ~BoxEntry::RULE_DUE);
}

void put_text_box(Generation& g, const char* text, int64_t n) {
  text_flow_begin(g);
  text_flow_put(g, text, n);
  text_flow_end(g);
}

void put_text_records(Generation& g, int64_t from) {
  begin_flow(g, false);
  feed_records(g, from);
  end_flow(g);
}

void text_flow_begin(Generation& g) { begin_flow(g, false); }
void text_flow_put(Generation& g, const char* text, int64_t n) { put_piece(g, text, n); }
void text_flow_end(Generation& g) { end_flow(g); }

void put_label(Generation& g) {
  const SynNode* node = g.place.label_node;
  const char* label = node != nullptr ? node->text : "";
  put_label_text(g, label, static_cast<int64_t>(std::strlen(label)));
}

void put_label_text(Generation& g, const char* label, int64_t len) {
  BoxEntry& b = *g.stack.top;
  char* line_buf = g.run.ctx.line_buf;
  std::memmove(line_buf, label, static_cast<size_t>(len));
  draw(g, &Drawing::label_begin);
  put_text_box(g, line_buf, len);
  if (g.run.files.workfile.next_type == kRecText) {
    place_label_text(g, b, len);
  } else {
    const Settings& s = g.run.settings;
    set_text_area_to(b, b.left + s.cont_indent, b.width - s.cont_indent - s.text_gap);
  }
  draw(g, &Drawing::label_end);
}

}  // namespace kelt
