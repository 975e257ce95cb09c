#include "diff/diff_page.h"

#include <algorithm>
#include <cstdio>

#include "diff/diff_assets.h"
#include "site/html.h"
#include "site/template.h"

namespace kelt {
namespace {

// ORDER MARKS: as the enum Mark. The label is drawn on the box, so that a
// mark is told by its words and its pattern as well as its colour; the
// colours are those of the page's light scheme, since a picture is white.
struct MarkLook {
  const char* name;
  const char* label;
  const char* sign;  // beside the source lines of the box
  const char* colour;
  const char* dash;
};
constexpr MarkLook kMarkNames[] = {
    {"same", "unchanged", "", "#57606a", "none"},
    {"changed", "~ changed", "~", "#b35c00", "8 4"},
    {"added", "+ added", "+", "#1a7f37", "none"},
    {"removed", "\u2212 removed", "\u2212", "#cf222e", "2 2"},
    {"moved", "\u2195 moved", "\u2195", "#0550ae", "1 3"},
};

std::string_view piece(std::string_view name) { return fragment_in(diff_assets(), name); }

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// The mark of one box: its area, the tag with the label at its top right,
// and the link to its first line.
// A structure whose header changed shows the mark on its header alone; a
// text line's mark reaches to the right of the box it stands in, so that
// the tag leaves its text readable.
void put_mark(std::string& out, const BoxTree& t, int64_t i, Mark m, const std::string& target) {
  const MarkLook& look = kMarkNames[static_cast<int>(m)];
  const TreeBox& b = t.boxes[i];
  BoxArea area = b.area;
  if (m == Mark::kChanged && !b.head.empty()) area.y0 = b.head.y0, area.y1 = b.head.y1;
  if (b.kind == TreeBoxKind::kText && b.parent >= 0)
    area.x1 = std::max(area.x1, t.boxes[b.parent].area.x1 - 6);
  constexpr double kPad = 3, kCharWidth = 7.5, kTagPad = 8;
  double x = area.x0 - kPad, y = area.y0 - kPad;
  double w = area.x1 - area.x0 + 2 * kPad, h = area.y1 - area.y0 + 2 * kPad;
  double tw = kCharWidth * static_cast<double>(std::string_view(look.label).size()) + kTagPad;
  if (m == Mark::kRemoved || m == Mark::kMoved) tw -= 2 * kCharWidth;  // a three-byte sign
  double tx = x + w - tw;
  put_template(out, piece("mark"),
               {{"mark", look.name}, {"target", target}, {"label", look.label},
                {"from", std::to_string(b.line)}, {"to", std::to_string(b.end)},
                {"x", num(x)}, {"y", num(y)}, {"w", num(w)}, {"h", num(h)},
                {"colour", look.colour}, {"dash", look.dash}, {"tx", num(tx)},
                {"tw", num(tw)}, {"lx", num(tx + kTagPad / 2)}, {"ly", num(y + 12)}});
}

// The picture as the page holds it: from its <svg> on, its title naming
// the side and the function, the marks drawn over its boxes.
void put_picture(std::string& out, const DiffFunction& f, const std::vector<Mark>& marks,
                 const std::string& prefix, const char* label) {
  std::string_view svg = f.svg;
  size_t start = svg.find("<svg");
  size_t end = svg.rfind("</svg>");
  if (start == std::string_view::npos || end == std::string_view::npos) return;
  std::string_view body = svg.substr(start, end - start);
  size_t title = body.find("<title>");
  size_t title_end = body.find("</title>");
  if (title != std::string_view::npos && title_end != std::string_view::npos) {
    out.append(body.substr(0, title + 7));
    put_html(out, std::string(label) + " picture of " + f.name);
    body = body.substr(title_end);
  }
  out.append(body);
  for (size_t i = 0; i < marks.size(); ++i) {
    if (marks[i] == Mark::kSame || f.tree.boxes[i].area.empty()) continue;
    int64_t line = f.tree.boxes[i].line > 0 ? f.tree.boxes[i].line : f.line;
    put_mark(out, f.tree, static_cast<int64_t>(i), marks[i], prefix + std::to_string(line));
  }
  out.append("</svg>\n");
}

// The mark of each line of the function: that of the innermost marked box
// that holds it (a changed structure holds only its header's line).
std::vector<Mark> line_marks(const DiffFunction& f, const std::vector<Mark>& marks) {
  std::vector<Mark> lines(static_cast<size_t>(std::max<int64_t>(f.end_line - f.line + 1, 0)), Mark::kSame);
  for (size_t i = 0; i < marks.size(); ++i) {
    const TreeBox& b = f.tree.boxes[i];
    if (marks[i] == Mark::kSame || b.line < f.line) continue;
    bool header = marks[i] == Mark::kChanged && b.kind != TreeBoxKind::kText;
    int64_t last = std::min(header ? b.line : std::max(b.end, b.line), f.end_line);
    for (int64_t n = b.line; n <= last; ++n) lines[static_cast<size_t>(n - f.line)] = marks[i];
  }
  return lines;
}

void append_part(std::string& text, int64_t n, const char* one, const char* many,
                 const char* what) {
  if (n == 0) return;
  bool first = text.empty();
  if (!first) text += ", ";
  text += std::to_string(n);
  if (first) text += n == 1 ? one : many;
  text += what;
}

}  // namespace

std::string counts_text(const BoxCounts& c) {
  std::string text;
  append_part(text, c.added, " box", " boxes", " added");
  append_part(text, c.removed, " box", " boxes", " removed");
  append_part(text, c.changed, " box", " boxes", " changed");
  append_part(text, c.moved, " box", " boxes", " moved");
  return text;
}

bool DiffPage::open(const SiteState& guard, const std::string& name) {
  return file_.open(guard, name);
}

void DiffPage::frame(const std::string& title) {
  put_template(file_.out(), piece("frame-head"), {{"title", html(title)}});
}

void DiffPage::sides(const PageSide& before, const PageSide& after, const std::string& ids) {
  before_ = before, after_ = after, ids_ = ids;
  before_lines_ = SourceLines(before.path);
  after_lines_ = SourceLines(after.path);
}

void DiffPage::head(const std::string& name, const std::string& totals) {
  frame("Changes of " + name);
  put("head", {{"name", html(name)}, {"before", html(before_.shown)},
               {"before-state", html(before_.state)}, {"after", html(after_.shown)},
               {"after-state", html(after_.state)}, {"totals", html(totals)}});
  put("legend", {});
}

void DiffPage::put(std::string_view name, std::initializer_list<Fill> values) {
  put_template(file_.out(), piece(name), values);
}

void DiffPage::list(const char* title, const std::vector<Entry>& entries) {
  if (entries.empty()) return;
  std::string items;
  for (const Entry& e : entries) {
    std::string what = e.what.empty() ? "" : ": " + html(e.what);
    if (e.section >= 0)
      put_template(items, piece("item-link"),
                   {{"id", section_id(e.section)}, {"name", html(e.name)}, {"what", what}});
    else
      put_template(items, piece("item"), {{"name", html(e.name)}, {"what", what}});
  }
  put_template(file_.out(), piece("list"), {{"title", html(title)}, {"items", items}});
}

void DiffPage::side(const char* label, const std::string& prefix, SourceLines& lines,
                    const DiffFunction& f, const std::vector<Mark>& marks) {
  std::string& out = file_.out();
  put_template(out, piece("side-head"), {{"side", label}, {"line", std::to_string(f.line)}});
  put_picture(out, f, marks, prefix, label);
  std::string listing;
  std::vector<Mark> by_line = line_marks(f, marks);
  lines.lines(f.line, f.end_line, [&](int64_t n, const std::string& text) {
    const MarkLook& look = kMarkNames[static_cast<int>(by_line[static_cast<size_t>(n - f.line)])];
    std::string mark = look.sign[0] == '\0' ? "" : std::string(" kd-") + look.name;
    put_template(listing, piece("line"),
                 {{"id", prefix + std::to_string(n)}, {"mark", mark}, {"n", std::to_string(n)},
                  {"sign", look.sign}, {"text", html(text)}});
  });
  put_template(out, piece("side-source"),
               {{"side", label}, {"name", html(f.name)}, {"lines", listing}});
}

void DiffPage::changed(int64_t n, const DiffFunction& before, const DiffFunction& after,
                       const Comparison& c, const std::string& what) {
  std::string id = section_id(n);
  put_template(file_.out(), piece("function"),
               {{"id", id}, {"name", html(after.name)}, {"what", html(what)}});
  side("Before", id + "-b-L", before_lines_, before, c.before);
  side("After", id + "-a-L", after_lines_, after, c.after);
  file_.out().append(piece("function-tail"));
  file_.spill();
}

bool DiffPage::close() {
  file_.out().append(piece("frame-tail"));
  return file_.close();
}

}  // namespace kelt
