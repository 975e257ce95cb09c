#include "e2e/picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>

namespace kelt::test {
namespace {

// DejaVu Sans Mono, the monospace font of the rendering tests: its ascent
// and descent (hhea ascender 1901, descender 483 of 2048 units per em).
constexpr double kAscentPerEm = 1901.0 / 2048.0;
constexpr double kDescentPerEm = 483.0 / 2048.0;
constexpr double kBucket = 64;  // the height of a band of the picture in which lines are looked up

double number(const XmlElement& e, const char* name) {
  auto it = e.attrs.find(name);
  if (it == e.attrs.end()) throw std::runtime_error(e.name + " without " + name);
  return std::stod(it->second);
}

double style_value(const std::string& style, const std::string& selector, const std::string& property) {
  std::smatch m;
  std::regex rule(selector + R"(\{[^}]*)" + property + R"(:([0-9.]+))");
  if (!std::regex_search(style, m, rule)) throw std::runtime_error("style without " + selector + " " + property);
  return std::stod(m[1]);
}

bool horizontal(const Segment& s) { return s.a.y == s.b.y; }
bool vertical(const Segment& s) { return s.a.x == s.b.x; }

// Liang and Barsky's clipping: whether the segment passes through the box.
bool crosses(const Segment& s, const Box& b) {
  double t0 = 0, t1 = 1;
  double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {s.a.x - b.left, b.right - s.a.x, s.a.y - b.top, b.bottom - s.a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Whether p lies in the triangle a, b, c or on its edges.
bool in_triangle(Point p, Point a, Point b, Point c) {
  double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  const double e = 1e-9;
  bool has_neg = d1 < -e || d2 < -e || d3 < -e;
  bool has_pos = d1 > e || d2 > e || d3 > e;
  return !(has_neg && has_pos);
}

bool box_in_triangle(const Box& b, Point p1, Point p2, Point p3) {
  for (Point c : {Point{b.left, b.top}, Point{b.right, b.top}, Point{b.left, b.bottom}, Point{b.right, b.bottom}})
    if (!in_triangle(c, p1, p2, p3)) return false;
  return true;
}

std::string where(const PictureText& t) {
  return "'" + t.text + "' at " + std::to_string(std::lround(t.x)) + "," + std::to_string(std::lround(t.y));
}

std::string where(const Segment& s) {
  auto n = [](double v) { return std::to_string(std::lround(v)); };
  return n(s.a.x) + "," + n(s.a.y) + "-" + n(s.b.x) + "," + n(s.b.y);
}

// The lines of the picture by the bands of its height they pass through.
class LineIndex {
 public:
  explicit LineIndex(const std::vector<Segment>& lines) : lines_(lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      auto [lo, hi] = std::minmax(lines[i].a.y, lines[i].b.y);
      for (long long band = band_of(lo); band <= band_of(hi); ++band) bands_[band].push_back(i);
    }
  }

  // The first line that passes through the box, or none.
  const Segment* crossing(const Box& b) const {
    for (long long band = band_of(b.top); band <= band_of(b.bottom); ++band) {
      auto it = bands_.find(band);
      if (it == bands_.end()) continue;
      for (size_t i : it->second)
        if (crosses(lines_[i], b)) return &lines_[i];
    }
    return nullptr;
  }

 private:
  static long long band_of(double y) { return static_cast<long long>(std::floor(y / kBucket)); }
  const std::vector<Segment>& lines_;
  std::map<long long, std::vector<size_t>> bands_;
};

// The corners of a header: its top edge, the point its slanted lines meet
// at, its bottom edge. False when it has no slanted line.
struct HeaderCorners {
  double left = 0, right = 0, top = 0, bottom = 0;
  Point apex{0, 0};
};

bool corners_of(const Header& h, HeaderCorners& c) {
  bool slanted = false, bottom = false;
  for (const Segment& s : h.lines) {
    if (horizontal(s)) {
      bottom = true;
      c.left = std::min(s.a.x, s.b.x);
      c.right = std::max(s.a.x, s.b.x);
      c.bottom = s.a.y;
    } else if (!vertical(s)) {
      const Point& low = s.a.y > s.b.y ? s.a : s.b;
      const Point& high = s.a.y > s.b.y ? s.b : s.a;
      if (!slanted || low.y > c.apex.y) c.apex = low;
      c.top = slanted ? std::min(c.top, high.y) : high.y;
      slanted = true;
    }
  }
  return slanted && bottom;
}

void check_header(const Header& h, std::vector<std::string>& faults) {
  HeaderCorners c;
  if (!corners_of(h, c)) {
    faults.push_back(h.box + " header without its lines");
    return;
  }
  Point tl{c.left, c.top}, tr{c.right, c.top};
  for (const PictureText& t : h.texts) {
    bool ok = true;
    if (t.cls == "nsd-cond" || t.cls == "nsd-label") {
      ok = box_in_triangle(t.box, tl, tr, c.apex);
    } else if (h.box == "nsd-if" && t.text == "T") {
      ok = box_in_triangle(t.box, tl, {c.left, c.bottom}, c.apex);
    } else if (h.box == "nsd-if" && t.text == "F") {
      ok = box_in_triangle(t.box, tr, {c.right, c.bottom}, c.apex);
    } else if (t.cls == "nsd-case") {
      ok = t.box.left >= c.left && t.box.right <= c.right && t.box.bottom <= c.bottom && t.box.top > c.top;
    }
    if (!ok) faults.push_back(h.box + " header: " + where(t) + " outside its part");
  }
}

// The characters of a rule across a line or a part of it, with the branch
// and case labels on it.
bool rule_char(char c) {
  return c == '-' || c == '+' || c == '|' || c == 'T' || c == 'F' || std::isdigit(static_cast<unsigned char>(c));
}

// A word without the rule it begins with: from a border on, a '-', and on
// over rule characters to the last border; a header label of a narrow
// column may run up to the text of the column beside it. Text of the same
// form is cut the same way on both sides.
std::string without_rule(const std::string& w) {
  if (w.size() < 2 || w[0] != '+' || w[1] != '-') return w;
  size_t end = 0;
  while (end < w.size() && rule_char(w[end])) ++end;
  if (end == w.size()) return "";
  size_t border = w.find_last_of("+|", end - 1);
  return w.substr(border + 1);
}

// Words of other characters are left out on both sides: how the picture
// holds them is a test of its own.
bool printable(const std::string& w) {
  return std::all_of(w.begin(), w.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The words of a text, split at blanks; a tab shows as a blank. The comment
// mark that stands for a comment's opening characters in the text drawing
// is not drawn in the picture, or as a blank: words are split at a '*' too.
void add_words(std::string text, std::vector<std::string>& words) {
  std::replace(text.begin(), text.end(), '\t', ' ');
  std::replace(text.begin(), text.end(), '*', ' ');
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string w = without_rule(text.substr(start, end - start));
    if (!w.empty() && w != "|" && printable(w)) words.push_back(w);
    start = end + 1;
  }
}

}  // namespace

std::string picture_fault(const XmlDocument& doc) {
  if (!doc.error.empty()) return "not well-formed: " + doc.error;
  if (doc.declaration.find("version=\"1.0\"") == std::string::npos) return "no XML declaration";
  if (doc.elements.empty() || doc.elements[0].name != "svg") return "the root is not svg";
  const XmlElement& root = doc.elements[0];
  for (const char* a : {"width", "height", "viewBox", "xmlns", "version"})
    if (!root.attrs.count(a)) return std::string("the root has no ") + a;
  if (root.attrs.at("xmlns") != "http://www.w3.org/2000/svg") return "another namespace";
  const std::set<std::string> top = {"title", "style", "rect"};
  const std::set<std::string> drawn = {"g", "line", "text"};
  std::vector<std::string> open = {"svg"};  // the elements around the one looked at
  for (size_t i = 1; i < doc.elements.size(); ++i) {
    const XmlElement& e = doc.elements[i];
    open.resize(static_cast<size_t>(e.depth));
    // a text holds character data, or spans of it
    bool in_text = open.back() == "text";
    bool in_place = (top.count(e.name) && e.depth == 1) || (e.name == "tspan" && in_text) ||
                    (drawn.count(e.name) && !in_text && open.back() != "line" && open.back() != "tspan");
    if (!in_place) return "element " + e.name + " where it does not belong";
    open.push_back(e.name);
  }
  return "";
}

Picture read_picture(const std::string& svg) {
  Picture p;
  XmlDocument doc = read_xml(svg);
  p.error = picture_fault(doc);
  if (!p.error.empty()) return p;
  try {
    const XmlElement& root = doc.elements[0];
    p.width = attr_number(root, "width");
    p.height_attr = root.attrs.at("height");
    p.height = attr_number(root, "height");
    p.view_box = root.attrs.at("viewBox");
    struct Open {
      int depth;
      std::string cls;
    };
    std::vector<Open> groups;
    int header_depth = -1;  // of the header group being read
    for (const XmlElement& e : doc.elements) {
      while (!groups.empty() && groups.back().depth >= e.depth) groups.pop_back();
      if (header_depth >= e.depth) header_depth = -1;
      auto cls = e.attrs.count("class") ? e.attrs.at("class") : "";
      if (e.name == "style") {
        p.font_size = style_value(e.text, "text", "font-size");
        p.stroke_width = style_value(e.text, "line", "stroke-width");
      } else if (e.name == "title") {
        p.title = e.text;
      } else if (e.name == "g") {
        std::string outer = groups.empty() ? "" : groups.back().cls;
        if (cls == "nsd-header" && (outer == "nsd-if" || outer == "nsd-switch")) {
          header_depth = e.depth;
          p.headers.push_back({outer, {}, {}});
        }
        groups.push_back({e.depth, cls});
        p.group_classes.push_back(cls);
      } else if (e.name == "line") {
        Segment s{{number(e, "x1"), number(e, "y1")}, {number(e, "x2"), number(e, "y2")}};
        p.lines.push_back(s);
        if (header_depth >= 0) p.headers.back().lines.push_back(s);
      } else if (e.name == "text") {
        PictureText t{e.text, "", cls, number(e, "x"), number(e, "y"), number(e, "textLength"), {}, {}};
        t.box = {t.x, t.y - kAscentPerEm * p.font_size, t.x + t.length, t.y + kDescentPerEm * p.font_size};
        for (const Open& g : groups) t.groups.push_back(g.cls);
        p.texts.push_back(t);
        if (header_depth >= 0) p.headers.back().texts.push_back(t);
      } else if (e.name == "tspan") {
        p.texts.back().text += e.text;
        if (cls == "nsd-comment") p.texts.back().comment += e.text;
      }
    }
  } catch (const std::exception& e) {
    p.error = e.what();
  }
  return p;
}

std::vector<std::string> geometry_faults(const Picture& p) {
  std::vector<std::string> faults;
  LineIndex index(p.lines);
  const double half = p.stroke_width / 2;
  for (const PictureText& t : p.texts) {
    if (faults.size() >= 10) return faults;
    Box b{t.box.left - half, t.box.top - half, t.box.right + half, t.box.bottom + half};
    if (const Segment* s = index.crossing(b)) faults.push_back("text " + where(t) + " touches the line " + where(*s));
    if (t.box.left < 0 || t.box.top < 0 || t.box.right > double(p.width) || t.box.bottom > double(p.height))
      faults.push_back("text " + where(t) + " leaves the picture");
  }
  for (const Header& h : p.headers) {
    if (faults.size() >= 10) break;
    check_header(h, faults);
  }
  return faults;
}

namespace {

// A text that goes on right where the one before it on its line ends is a
// line of the drawing in pieces.
void split_line_faults(const Picture& p, std::vector<std::string>& faults) {
  const PictureText* last = nullptr;
  for (const PictureText& t : p.texts) {
    if (t.cls == "nsd-case") continue;
    bool goes_on = last != nullptr && t.y == last->y && t.cls == last->cls &&
                   std::abs(t.x - (last->x + last->length)) < 0.01;
    if (goes_on && faults.size() < 5) faults.push_back("one line in two texts: " + where(*last) + ", " + where(t));
    last = &t;
  }
}

bool is_token_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The identifiers and numbers of a text: its runs of letters, digits and '_'.
std::vector<std::string> tokens_of(const std::string& text) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < text.size();) {
    size_t j = i;
    while (j < text.size() && is_token_char(text[j])) ++j;
    if (j > i) tokens.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  return tokens;
}

}  // namespace

std::vector<std::string> token_faults(const Picture& p, const std::string& source) {
  std::vector<std::string> faults;
  split_line_faults(p, faults);
  std::set<std::string> known;
  for (std::string& t : tokens_of(source)) known.insert(std::move(t));
  // the words the drawing's own labels hold
  for (const char* w : {"Loop", "T", "F"}) known.insert(w);
  for (const PictureText& t : p.texts) {
    // a comment's span ends a token, as its comment ended it in the source
    std::string code = t.text;
    size_t at = t.comment.empty() ? std::string::npos : code.rfind(t.comment);
    if (at != std::string::npos) code.replace(at, t.comment.size(), " " + t.comment + " ");
    for (const std::string& token : tokens_of(code)) {
      bool number = std::isdigit(static_cast<unsigned char>(token[0])) && t.cls == "nsd-case";
      if (known.count(token) == 0 && !number && faults.size() < 10)
        faults.push_back("not a token of the source: " + token + " in " + where(t));
    }
  }
  return faults;
}

std::vector<std::string> text_faults(const Picture& p, const std::vector<std::string>& rows) {
  std::vector<std::string> drawn, pictured, faults;
  for (const std::string& row : rows) add_words(row, drawn);
  split_line_faults(p, faults);
  for (const PictureText& t : p.texts)
    if (t.cls != "nsd-case") add_words(t.text, pictured);
  std::sort(drawn.begin(), drawn.end());
  std::sort(pictured.begin(), pictured.end());
  std::vector<std::string> missing, over;
  std::set_difference(drawn.begin(), drawn.end(), pictured.begin(), pictured.end(), std::back_inserter(missing));
  std::set_difference(pictured.begin(), pictured.end(), drawn.begin(), drawn.end(), std::back_inserter(over));
  for (size_t i = 0; i < missing.size() && faults.size() < 5; ++i) faults.push_back("not in the picture: " + missing[i]);
  for (size_t i = 0; i < over.size() && faults.size() < 10; ++i) faults.push_back("not in the drawing: " + over[i]);
  return faults;
}

std::vector<std::string> drawing_rows(const std::string& nas) {
  std::vector<std::string> rows;
  for (size_t start = 0, end; (end = nas.find(" \r\n", start)) != std::string::npos; start = end + 3)
    rows.push_back(nas.substr(start, end - start));
  return rows;
}

}  // namespace kelt::test
