#include "generate/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "analysis/node_ids.h"
#include "analysis/syntax_graph.h"
#include "base/display_width.h"
#include "generate/drawing.h"
#include "generate/functions.h"
#include "generate/source_lines.h"
#include "generate/svg_file.h"
#include "generate/svg_geometry.h"
#include "generate/svg_style.h"
#include "base/xml_escape.h"
#include "base/context.h"
#include "base/settings.h"
#include "workfile/comment_map.h"

namespace kelt {
namespace {

// Strokes run through the middle of the cells that the text drawing fills
// with '-', '|' and '+'; a header of an if or switch may make the picture
// taller than the text drawing there, widths are those of the text drawing.
constexpr int64_t kBaseline = 12;  // of a text line, below the line's top
// Label and condition text held back until the header they belong to is
// drawn: a condition is one record of at most 64 KiB, so only a damaged
// workfile holds back more.
constexpr size_t kHeldBackMax = 1024 * 1024;
constexpr size_t kLineDigits = 20;  // room for a source line's number, written in later
constexpr int64_t kPendingBar = INT64_MIN;  // a bar that begins at the bottom of the coming header

constexpr char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" xml:space=\"preserve\"";

// The class of each kind of box, in the order of BoxKind.
constexpr const char* kBoxClass[] = {"nsd-block", "nsd-if", "nsd-switch", "nsd-loop",
                                     "nsd-do",    "nsd-block", "nsd-block"};

constexpr const char* kLabelClass = "nsd-label";

int64_t x_mid(int64_t col) { return col * kCell + kCell / 2; }

// The width in units of n characters of text: what the text elements'
// textLength says and the headers are fitted to.
int64_t text_units(const char* text, int64_t n) { return display_width(text, n) * kCell; }

// The start of an element, built in a small buffer and appended in one
// piece: names and numbers of a known bound.
class Tag {
 public:
  template <size_t N>
  Tag& lit(const char (&s)[N]) {
    std::memcpy(end_, s, N - 1);
    end_ += N - 1;
    return *this;
  }
  Tag& name(const char* s) {
    size_t n = std::min(std::strlen(s), kNameMax);
    std::memcpy(end_, s, n);
    end_ += n;
    return *this;
  }
  Tag& num(int64_t v) {
    end_ = std::to_chars(end_, end_ + kDigits, v).ptr;
    return *this;
  }
  void to(std::string& out) const { out.append(bytes_, static_cast<size_t>(end_ - bytes_)); }

 private:
  static constexpr size_t kNameMax = 16;
  static constexpr int kDigits = 20;
  char bytes_[192];
  char* end_ = bytes_;
};

// Whether a byte is printable ASCII that XML character data holds as it is.
bool is_verbatim(char c) { return c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&'; }

// Text of the drawing as XML character data: a control character is drawn
// as a blank, here as in the text drawing. Runs of printable ASCII, most
// of any text, go out as they are.
void put_drawn(std::string& out, const char* text, int64_t n) {
  for (int64_t i = 0; i < n;) {
    int64_t run = i;
    while (run < n && is_verbatim(text[run])) ++run;
    out.append(text + i, static_cast<size_t>(run - i));
    if (run == n) break;
    TextChar c = text_char(text + run, n - run);
    if (c.blank) out += ' ';
    else put_escaped(out, text + run, c.len);
    i = run + c.len;
  }
}

// The place of the text drawing's lines in the picture, for the lines of one
// box: line `line` begins at y, and every further line kLine below. A header
// that grows moves the lines below it down in its own box and the columns
// beside, and the box closing below them takes the lowest of their bottoms.
struct Level {
  const BoxEntry* box = nullptr;
  BoxKind kind = BoxKind::kBlock;
  int64_t line = 1;
  int64_t y = 0;
  int64_t bottom = INT64_MIN;  // of an if or switch: the lowest bottom of its columns so far
  int64_t end_at = -1;  // where the group's last source line is written in, or -1
  int64_t last_line = 0;  // the last source line of a text inside the box so far

  int64_t top_of(int64_t l) const { return y + (l - line) * kLine; }
  int64_t mid_of(int64_t l) const { return top_of(l) + kLine / 2; }
};

// A piece of label or condition text held back for its header.
struct HeldText {
  int64_t line;
  int64_t col;
  std::string text;
  bool label;  // the structure's label, not its condition
  SourceSpan lines = {};
};

// A part of a line of text: code, or a comment, from byte from of the line on.
struct LinePart {
  size_t from;
  bool comment;
};

// A line of a box's text being gathered into one element: a piece that goes
// on right where the one before it ends (a text that crosses a workfile
// record comes in two) is part of it. Its blanks at the end wait, since
// more may follow them; they show nothing when nothing does. A comment is a
// part of its own, without its comment mark and the blank behind it.
struct LineText {
  bool open = false;
  int64_t line = 0;
  int64_t col = 0;   // of its first character
  int64_t next = 0;  // the column behind the last piece, its blanks included
  int64_t blanks = 0;  // the blanks that wait
  int64_t y = 0;       // of its baseline
  const char* cls = nullptr;
  std::string text;
  std::vector<LinePart> parts;
  SourceSpan lines;

  bool goes_on(int64_t at_line, int64_t at_col, const char* c) const {
    return open && line == at_line && next == at_col && cls == c;
  }
  bool has_comment() const {
    return std::any_of(parts.begin(), parts.end(), [](const LinePart& p) { return p.comment; });
  }

  // Adds n bytes of text of one kind that begin in column at; with mark, a
  // comment mark begins them, which a blank replaces right behind code.
  void add(int64_t at, const char* t, int64_t n, bool comment, bool mark) {
    next = at + display_width(t, n);
    int64_t skip = mark ? (n > 1 && t[1] == ' ' ? 2 : 1) : 0;
    if (mark && !text.empty() && blanks == 0) blanks = 1;
    int64_t k = n;
    while (k > skip && t[k - 1] == ' ') --k;
    if (k == skip) {
      blanks += n - skip;
      return;
    }
    text.append(static_cast<size_t>(blanks), ' ');
    if (parts.empty() || parts.back().comment != comment) parts.push_back({text.size(), comment});
    text.append(t + skip, static_cast<size_t>(k - skip));
    blanks = n - k;
  }

  void add_lines(const SourceSpan& s) {
    if (lines.first <= 0) lines.first = s.first;
    if (s.last > 0) lines.last = s.last;
  }
};

bool is_column(BoxKind k) { return k == BoxKind::kColumn || k == BoxKind::kNextColumn; }

// A branch label ("-T", "F") without its rule characters.
std::string header_label_text(const Settings& s, const char* label) {
  while (*label == s.ch_horiz) ++label;
  return label;
}

}  // namespace

// The SVG picture of generation g. Lines and text are written as their steps
// come, every box a group of its kind's class; a vertical line is written
// when it ends, since only then its length is known. The label and
// condition of an if or switch wait until its header is drawn, which places
// them. An unfinished picture is removed with its writer.
class SvgWriter {
 public:
  explicit SvgWriter(Generation& g) : g_(g), file_(g.run) {}

  bool start() {
    if (!file_.create()) return false;
    bars_.clear();
    levels_.assign(1, Level{&root()});
    holding_ = false;
    held_.clear();
    max_y_ = 0;
    label_piece_ = -1;
    pending_group_ = nullptr;
    int64_t width = (g_.canvas.line_len - 2) * kCell;
    buf_ += kHead;
    Tag().lit(" width=\"").num(width).lit("\" height=\"").to(buf_);
    file_.keep_height_place();
    Tag().lit(" viewBox=\"0 0 ").num(width).lit(" ").to(buf_);
    file_.keep_height_place();
    buf_ += ">\n";
    put_title();
    buf_ += kPictureStyle;
    int64_t first = levels_[0].mid_of(1);
    bars_[root().left] = first;
    bars_[right_border()] = first;
    return true;
  }

  void name(const std::string& name) { file_.name(name); }

  // Ends every line still open on the last line, and writes the height.
  void finish(int64_t last_line) {
    release_held();
    flush_line();
    for (const auto& [col, first] : bars_) vertical(col, first, mid_of(last_line));
    bars_.clear();
    for (size_t i = 1; i < levels_.size(); ++i) buf_ += "</g>\n";
    int64_t height = std::max(levels_.back().top_of(last_line + 1), max_y_ + kLine / 2);
    levels_.resize(1);
    buf_ += "</svg>\n";
    file_.finish(height);
  }

  void rule(int64_t line, const BoxEntry& b) {
    // a rule below held-back text: no header follows
    if (!held_.empty()) release_held();
    int64_t y = mid_of(line);
    line_element(x_mid(clip(b.left)), y, x_mid(clip(b.left + b.width)), y);
    // the vertical lines inside b end on the rule
    auto it = bars_.upper_bound(b.left);
    while (it != bars_.end() && it->first < b.left + b.width) {
      vertical(it->first, it->second, y);
      it = bars_.erase(it);
    }
    spill();
  }

  void text(int64_t line, int64_t col, const char* text, int64_t n, bool) {
    // the text drawing cuts text at the box; here it also stays inside the
    // drawing: from and to are byte positions, col the column of from
    int64_t from = bytes_within(text, n, std::max<int64_t>(root().left + 1 - col, 0));
    col += display_width(text, from);
    int64_t to = from + bytes_within(text + from, n - from, right_border() - col);
    int64_t shown = to;
    while (shown > from && text[shown - 1] == ' ') --shown;
    // of a label's pieces that show something, the first is the label
    const char* cls = label_piece_ < 0 ? nullptr : label_piece_ == 0 ? kLabelClass : "nsd-cond";
    if (label_piece_ >= 0 && shown > from) ++label_piece_;
    if (holding_) {
      hold(line, col, text + from, to - from, cls == kLabelClass);
      return;
    }
    if (!line_.goes_on(line, col, cls)) {
      flush_line();
      if (shown == from) return;  // blanks alone show nothing
      line_ = LineText{true, line, col, col, 0, levels_.back().top_of(line) + kBaseline, cls, {}, {}, {}};
    }
    SourceSpan lines = source_span(g_.run, text + from, shown - from);
    line_.add_lines(lines);
    levels_.back().last_line = std::max(levels_.back().last_line, lines.last);
    bool parts = cls == nullptr && cmap_is_open(g_.run.files.comments);
    add_parts(col, text + from, to - from, parts ? record_offset(g_.run, text + from, to - from) : -1);
  }

  void bar_begin(int64_t line, int64_t col) {
    if (col < root().left || col > right_border()) return;
    bars_.emplace(col, case_header_due_ && line == header_line_ ? kPendingBar : mid_of(line));
  }

  void bar_end(int64_t line, int64_t col) {
    auto it = bars_.find(col);
    if (it == bars_.end()) return;
    vertical(col, it->second, mid_of(line));
    bars_.erase(it);
    spill();
  }

  void box_begin(BoxKind kind, const BoxEntry& b) {
    if (kind == BoxKind::kNextColumn && levels_.size() > 1 && is_column(levels_.back().kind)) {
      end_column(b.parent != nullptr ? b.parent->max_line : b.start_line);
      close_box_group();
      levels_.pop_back();
    }
    Level next = levels_.back();
    next.box = &b;
    next.kind = kind;
    next.bottom = INT64_MIN;
    next.end_at = -1;
    next.last_line = 0;
    levels_.push_back(next);
    open_box_group(kBoxClass[static_cast<int>(kind)]);
  }

  void box_end(const BoxEntry& b) {
    if (levels_.size() < 2 || levels_.back().box != &b) return;  // a column that ended before
    if ((b.flags & BoxEntry::FRAMED) && (b.flags & BoxEntry::RULED)) close_empty_body(b);
    if (is_column(levels_.back().kind)) {
      end_column(b.max_line);
    } else {
      Level done = levels_.back();
      Level& outer = levels_[levels_.size() - 2];
      outer.line = b.max_line + 1;
      outer.y = std::max(done.bottom, done.mid_of(b.max_line + 1)) - kLine / 2;
    }
    close_box_group();
    levels_.pop_back();
    spill();
  }

  // the text of a record is a group of its own, written with its first element
  void text_begin() {
    if (!holding_) pending_group_ = "nsd-text";
  }

  void text_end() {
    flush_line();
    if (pending_group_ == nullptr && !holding_) buf_ += "</g>\n";
    pending_group_ = nullptr;
  }

  void label_begin() {
    release_held();
    label_piece_ = 0;
    BoxKind kind = levels_.back().kind;
    holding_ = kind == BoxKind::kIf || kind == BoxKind::kSwitch;
    if (!holding_) open_group(buf_, "nsd-header");
  }

  void label_end() {
    flush_line();
    label_piece_ = -1;
    if (!holding_) buf_ += "</g>\n";
  }

  // The if header from the if box's top corners to the split between its
  // then column t and its else column, T and F in the lower corners.
  void branch_header(int64_t line, const BoxEntry& t, const BoxEntry& i) {
    HeaderShape s = header_shape(line, i.left, i.left + i.width);
    s.apex_x = x_mid(clip(t.left + t.width));
    std::vector<HeaderText> cond = held_lines();
    const Settings& set = g_.run.settings;
    std::string yes = header_label_text(set, label_true(set));
    std::string no = header_label_text(set, label_false(set));
    HeaderText tl{text_units(yes.data(), static_cast<int64_t>(yes.size()))};
    HeaderText fl{text_units(no.data(), static_cast<int64_t>(no.size()))};
    place_branch_header(s, cond, tl, fl, mid_of(line) - s.top);
    open_group(buf_, "nsd-header");
    header_lines(s);
    put_held(cond);
    if (tl.width > 0) text_element(buf_, tl.x, tl.y, yes.data(), static_cast<int64_t>(yes.size()), "nsd-case");
    if (fl.width > 0) text_element(buf_, fl.x, fl.y, no.data(), static_cast<int64_t>(no.size()), "nsd-case");
    end_header(s, line);
  }

  void case_header_begin(int64_t line, const BoxEntry& k) {
    header_line_ = line;
    header_left_ = k.left;
    header_right_ = k.left + k.width;
    case_header_due_ = true;
    cells_.clear();
    cell_end_ = 0;
  }

  // a column's label: the case's value where it fits, else its number
  void case_cell(const BoxEntry& k, int64_t end, const char* label, const char* value, int64_t n) {
    CaseCell c{x_mid(clip(k.left + cell_end_)), x_mid(clip(k.left + end)), {}};
    cell_end_ = end;
    std::string text(value, static_cast<size_t>(std::max<int64_t>(n, 0)));
    if (!label_fits(c.left, c.right, text_units(text.data(), n))) text = label;
    c.label.width = text_units(text.data(), static_cast<int64_t>(text.size()));
    if (!label_fits(c.left, c.right, c.label.width)) c.label.width = 0, text.clear();
    cells_.push_back(c);
    cell_texts_.push_back(std::move(text));
  }

  // The switch header: a line from the top left corner down to the point
  // above the last column's left edge and up to the top right corner, the
  // separators of the columns rising to it.
  void case_header_end() {
    HeaderShape s = header_shape(header_line_, header_left_, header_right_);
    s.apex_x = cells_.empty() ? s.left : cells_.back().left;
    std::vector<HeaderText> cond = held_lines();
    place_case_header(s, cond, cells_, mid_of(header_line_) - s.top);
    open_group(buf_, "nsd-header");
    header_lines(s);
    int64_t bottom = s.top + s.height;
    for (size_t c = 1; c + 1 < cells_.size(); ++c) {
      int64_t x = cells_[c].left;
      line_element(x, bottom, x, rounded(left_line_y(s, double(x))));
    }
    if (cells_.size() > 1) line_element(s.apex_x, bottom, s.apex_x, bottom - s.apex_rise);
    put_held(cond);
    for (size_t c = 0; c < cells_.size(); ++c) {
      const std::string& text = cell_texts_[c];
      if (cells_[c].label.width > 0)
        text_element(buf_, cells_[c].label.x, cells_[c].label.y, text.data(),
                     static_cast<int64_t>(text.size()), "nsd-case");
    }
    for (auto& [col, first] : bars_)
      if (first == kPendingBar) first = bottom;
    case_header_due_ = false;
    cells_.clear();
    cell_texts_.clear();
    end_header(s, header_line_);
  }

 private:
  const BoxEntry& root() const { return g_.stack.root; }
  int64_t right_border() const { return root().left + root().width; }
  int64_t clip(int64_t col) const { return std::clamp(col, root().left, right_border()); }
  int64_t mid_of(int64_t line) const { return levels_.back().mid_of(line); }

  // The title names the source file, and the functions drawn with -f.
  void put_title() {
    const std::string& src_name = g_.run.ctx.src_name;
    std::string title = src_name.substr(src_name.rfind('/') + 1);
    std::string names = fn_names(g_.fn);
    if (!names.empty()) title += ": " + names;
    buf_ += "<title>";
    put_escaped(buf_, title.data(), static_cast<int64_t>(title.size()));
    buf_ += "</title>\n";
  }

  // Opens the group of a box or of one of its parts.
  void open_group(std::string& out, const char* cls) {
    flush_line();
    out += "<g class=\"";
    out += cls;
    out += "\">\n";
  }

  // With the site's line map, a box's group carries the source lines it
  // stands for: the first when it opens, the last written in when it closes,
  // that of its last text (the record that closes a box may stand on the
  // line of the statement after it).
  void open_box_group(const char* cls) {
    flush_line();
    buf_ += "<g class=\"";
    buf_ += cls;
    buf_ += '"';
    if (int64_t first = record_source_line(g_.run); first > 0) {
      buf_ += " data-line=\"" + std::to_string(first) + "\" data-end=\"";
      levels_.back().end_at = file_.offset();
      buf_.append(kLineDigits, ' ');
      buf_ += '"';
    }
    buf_ += ">\n";
  }

  // A braced block or switch ends on the line of its closing brace, where the record
  // that closes it stands; the box around it ends there too, so that an
  // empty else and a brace on its own line belong to their box.
  void close_box_group() {
    flush_line();
    Level& box = levels_.back();
    const SynNode* node = box.box != nullptr ? box.box->node : nullptr;
    bool braced = node != nullptr && (node->id == kIdBlock || node->id == kIdSwitch);
    if (braced) box.last_line = std::max(box.last_line, record_source_line(g_.run));
    if (levels_.size() > 1) {
      int64_t& outer = levels_[levels_.size() - 2].last_line;
      outer = std::max(outer, box.last_line);
    }
    if (box.end_at >= 0) {
      std::string last = std::to_string(box.last_line > 0 ? box.last_line : record_source_line(g_.run));
      if (!file_.rewrite(box.end_at, last)) g_.writers[1] = nullptr;
    }
    buf_ += "</g>\n";
  }

  void open_pending_group() {
    if (pending_group_ == nullptr) return;
    open_group(buf_, pending_group_);
    pending_group_ = nullptr;
  }

  void line_element(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    flush_line();
    open_pending_group();
    Tag().lit("<line x1=\"").num(x1).lit("\" y1=\"").num(y1).lit("\" x2=\"").num(x2).lit("\" y2=\"").num(y2)
        .lit("\"/>\n").to(buf_);
    max_y_ = std::max({max_y_, y1, y2});
  }

  void vertical(int64_t col, int64_t first, int64_t last) {
    if (first != kPendingBar && last > first) line_element(x_mid(col), first, x_mid(col), last);
  }

  // One line of text at x with its baseline at y; its length is set to its
  // cells, so that it never runs over them, whatever the font. It carries
  // the source lines it comes from, where it has them.
  void text_element(std::string& out, int64_t x, int64_t y, const char* text, int64_t n, const char* cls,
                    const SourceSpan& lines = {}) {
    flush_line();
    write_text(out, x, y, text, n, cls, lines);
  }

  void write_text(std::string& out, int64_t x, int64_t y, const char* text, int64_t n, const char* cls,
                  const SourceSpan& lines) {
    text_start(out, x, y, text_units(text, n), cls, lines);
    put_drawn(out, text, n);
    text_finish(out, y);
  }

  static void text_start(std::string& out, int64_t x, int64_t y, int64_t units, const char* cls,
                         const SourceSpan& lines) {
    Tag tag;
    tag.lit("<text");
    if (cls != nullptr) tag.lit(" class=\"").name(cls).lit("\"");
    tag.lit(" x=\"").num(x).lit("\" y=\"").num(y).lit("\" textLength=\"").num(units).lit("\"").to(out);
    put_source_lines(out, lines);
    out += '>';
  }

  void text_finish(std::string& out, int64_t y) {
    out += "</text>\n";
    max_y_ = std::max(max_y_, y + kLine / 2);
  }

  // Adds a piece of n bytes that begins in column col to the line, code and
  // comments as the comment map has them from workfile offset pos on (none
  // when pos is negative).
  void add_parts(int64_t col, const char* t, int64_t n, int64_t pos) {
    const char mark = g_.run.ctx.cmt_mark;
    for (int64_t i = 0; i < n;) {
      CommentRun run;
      int64_t j = n;
      if (pos >= 0) run = cmap_run(g_.run.files.comments, pos + i), j = std::min(n, run.end - pos);
      line_.add(col + display_width(t, i), t + i, j - i, run.comment, run.mark && t[i] == mark);
      i = j;
    }
  }

  // The line gathered so far goes out as one element; with a comment, each
  // part is a span of it.
  void flush_line() {
    if (!line_.open) return;
    line_.open = false;
    if (line_.text.empty()) return;
    open_pending_group();
    const std::string& t = line_.text;
    if (!line_.has_comment()) {
      write_text(buf_, line_.col * kCell, line_.y, t.data(), static_cast<int64_t>(t.size()), line_.cls,
                 line_.lines);
    } else {
      text_start(buf_, line_.col * kCell, line_.y, text_units(t.data(), static_cast<int64_t>(t.size())),
                 line_.cls, line_.lines);
      for (size_t i = 0; i < line_.parts.size(); ++i) {
        size_t from = line_.parts[i].from;
        size_t to = i + 1 < line_.parts.size() ? line_.parts[i + 1].from : t.size();
        buf_ += line_.parts[i].comment ? "<tspan class=\"nsd-comment\">" : "<tspan>";
        put_drawn(buf_, t.data() + from, static_cast<int64_t>(to - from));
        buf_ += "</tspan>";
      }
      text_finish(buf_, line_.y);
    }
    spill();
  }

  // A piece that goes on right where the held piece before it ends, on its
  // line, is part of that piece; blanks at either end of a piece are
  // dropped, those between two parts of one kept.
  void hold(int64_t line, int64_t col, const char* text, int64_t n, bool label) {
    int64_t k = n;
    while (k > 0 && text[k - 1] == ' ') --k;
    int64_t blanks = n - k;
    bool goes_on = !held_.empty() && held_.back().line == line && held_.back().label == label &&
                   held_end_ + held_blanks_ == col;
    if (goes_on && k == 0) {
      held_blanks_ += blanks;
    } else if (goes_on) {
      held_.back().text.append(static_cast<size_t>(held_blanks_), ' ').append(text, static_cast<size_t>(k));
      SourceSpan more = source_span(g_.run, text, k);
      if (more.last > 0) held_.back().lines.last = more.last;
    } else {
      int64_t from = 0;
      while (from < k && text[from] == ' ') ++from;
      if (from == k) return;
      held_.push_back({line, col + from, std::string(text + from, static_cast<size_t>(k - from)), label,
                       source_span(g_.run, text + from, k - from)});
    }
    if (k > 0) {
      held_end_ = col + display_width(text, k);
      held_blanks_ = blanks;
    }
    held_bytes_ += static_cast<size_t>(n);
    // beyond its bound the text goes out where the text drawing has it
    if (held_bytes_ > kHeldBackMax) release_held();
  }

  // Held-back text that no header places goes where the text drawing has it.
  void release_held() {
    if (!holding_) return;
    holding_ = false;
    for (const HeldText& h : held_)
      text_element(buf_, h.col * kCell, levels_.back().top_of(h.line) + kBaseline, h.text.data(),
                   static_cast<int64_t>(h.text.size()), h.label ? kLabelClass : "nsd-cond", h.lines);
    held_.clear();
    held_bytes_ = 0;
    spill();
  }

  // The header from border left to border right, which begins on the rule
  // above its label: as tall as the text drawing's, to start with.
  HeaderShape header_shape(int64_t line, int64_t left, int64_t right) {
    HeaderShape s;
    s.left = x_mid(clip(left));
    s.right = x_mid(clip(right));
    int64_t first = holding_ && !held_.empty() ? held_.front().line : line;
    s.top = mid_of(first - 1);
    return s;
  }

  // The held-back text as the lines of a header: each line's width from its
  // first piece's start to its last piece's end.
  std::vector<HeaderText> held_lines() const {
    std::vector<HeaderText> lines;
    if (!holding_ || held_.empty()) return lines;
    int64_t first = held_.front().line;
    for (const HeldText& h : held_) {
      size_t j = static_cast<size_t>(std::max<int64_t>(h.line - first, 0));
      if (j >= lines.size()) lines.resize(j + 1, HeaderText{0, INT64_MAX, 0});
      HeaderText& l = lines[j];
      int64_t start = h.col * kCell;
      int64_t end = start + text_units(h.text.data(), static_cast<int64_t>(h.text.size()));
      int64_t from = l.width == 0 ? start : std::min(l.x, start);
      l.width = std::max(l.width == 0 ? end : l.x + l.width, end) - from;
      l.x = from;
    }
    return lines;
  }

  // The held-back pieces where the header placed their lines.
  void put_held(const std::vector<HeaderText>& lines) {
    if (!holding_ || held_.empty()) return;
    int64_t first = held_.front().line;
    // the start of each line before it was placed, from the same pieces
    std::vector<HeaderText> was = held_lines();
    for (const HeldText& h : held_) {
      size_t j = static_cast<size_t>(std::max<int64_t>(h.line - first, 0));
      int64_t x = lines[j].x + h.col * kCell - was[j].x;
      text_element(buf_, x, lines[j].y, h.text.data(), static_cast<int64_t>(h.text.size()),
                   h.label ? kLabelClass : "nsd-cond", h.lines);
    }
  }

  // The bottom edge and the two slanted lines of a header.
  void header_lines(const HeaderShape& s) {
    int64_t bottom = s.top + s.height;
    int64_t apex_y = bottom - s.apex_rise;
    // the top edge too: a box may begin below a rule that does not reach across it
    line_element(s.left, s.top, s.right, s.top);
    line_element(s.left, bottom, s.right, bottom);
    if (s.apex_x > s.left) line_element(s.left, s.top, s.apex_x, apex_y);
    if (s.apex_x < s.right) line_element(s.apex_x, apex_y, s.right, s.top);
  }

  // The header's group ends; the lines below it in its box begin at its bottom.
  void end_header(const HeaderShape& s, int64_t line) {
    buf_ += "</g>\n";
    holding_ = false;
    held_.clear();
    held_bytes_ = 0;
    Level& l = levels_.back();
    l.line = line;
    l.y = s.top + s.height - kLine / 2;
    spill();
  }

  // A loop whose body is empty ends on its body's rule: no rule follows
  // below it, so the rule goes across the whole loop, and the bar is none.
  void close_empty_body(const BoxEntry& b) {
    int64_t y = mid_of(b.max_line);
    line_element(x_mid(clip(b.left - g_.run.settings.indent_step)), y, x_mid(clip(b.left + b.width)), y);
    bars_.erase(b.left);
  }

  // A column ends with line last: the box it belongs to ends no higher.
  void end_column(int64_t last) {
    Level& c = levels_.back();
    Level& owner = levels_[levels_.size() - 2];
    owner.bottom = std::max(owner.bottom, c.mid_of(last + 1));
  }

  // Writes the buffer out when it is full; a failed write ends the picture
  // (the drawing goes on).
  void spill() {
    if (!file_.spill()) g_.writers[1] = nullptr;
  }

  Generation& g_;
  SvgFile file_;
  std::string& buf_ = file_.buffer();
  int64_t max_y_ = 0;  // the lowest point drawn
  std::map<int64_t, int64_t> bars_;  // open vertical lines: column, first y
  std::vector<Level> levels_;        // the open boxes, as deep as the nesting
  const char* pending_group_ = nullptr;
  int label_piece_ = -1;  // of a label's texts, the one coming next; -1 outside labels
  bool holding_ = false;
  std::vector<HeldText> held_;
  size_t held_bytes_ = 0;
  int64_t held_end_ = 0;     // the column behind the last held piece's last character other than a blank
  int64_t held_blanks_ = 0;  // the blanks behind it
  LineText line_;
  bool case_header_due_ = false;
  int64_t header_line_ = 0;
  int64_t header_left_ = 0;
  int64_t header_right_ = 0;
  int64_t cell_end_ = 0;
  std::vector<CaseCell> cells_;  // as many as the switch has columns
  std::vector<std::string> cell_texts_;
};

void SvgWriterFree::operator()(SvgWriter* writer) const { delete writer; }

namespace {

const Drawing kSvgDrawing = {
    .rule = [](Generation& g, int64_t line, const BoxEntry& b) { g.picture->rule(line, b); },
    .text = [](Generation& g, int64_t line, int64_t col, const char* text, int64_t n, bool lead_blank) {
      g.picture->text(line, col, text, n, lead_blank);
    },
    .bar_begin = [](Generation& g, int64_t line, int64_t col) { g.picture->bar_begin(line, col); },
    .bar_end = [](Generation& g, int64_t line, int64_t col) { g.picture->bar_end(line, col); },
    // the columns beside have their own lines
    .fill = [](Generation&, const BoxEntry&, int64_t, int64_t) {},
    .box_begin = [](Generation& g, BoxKind kind, const BoxEntry& b) { g.picture->box_begin(kind, b); },
    .box_end = [](Generation& g, const BoxEntry& b) { g.picture->box_end(b); },
    .text_begin = [](Generation& g) { g.picture->text_begin(); },
    .text_end = [](Generation& g) { g.picture->text_end(); },
    .label_begin = [](Generation& g) { g.picture->label_begin(); },
    .label_end = [](Generation& g) { g.picture->label_end(); },
    .branch_header = [](Generation& g, int64_t line, const BoxEntry& t, const BoxEntry& i) {
      g.picture->branch_header(line, t, i);
    },
    .case_header_begin = [](Generation& g, int64_t line, const BoxEntry& k) {
      g.picture->case_header_begin(line, k);
    },
    .case_cell = [](Generation& g, const BoxEntry& k, int64_t end, const char* label, const char* value,
                    int64_t n) { g.picture->case_cell(k, end, label, value, n); },
    .case_header_end = [](Generation& g) { g.picture->case_header_end(); },
};

SvgWriter& writer_of(Generation& g) {
  if (!g.picture) g.picture.reset(new SvgWriter(g));
  return *g.picture;
}

}  // namespace

void picture_begin(Generation& g) {
  if (!(g.run.ctx.out_flags & kPicture)) return;
  PictureRule rule = rules_of(g.layout).picture;
  if (rule == PictureRule::kNever || (rule == PictureRule::kWithPageOption && !g.run.opt.page_picture)) return;
  if (writer_of(g).start()) g.writers[1] = &kSvgDrawing;
}

void picture_to(Generation& g, const std::string& name) { writer_of(g).name(name); }

void picture_end(Generation& g) {
  if (g.writers[1] != &kSvgDrawing) return;
  g.picture->finish(g.canvas.file_lines);
  g.writers[1] = nullptr;
}

}  // namespace kelt
