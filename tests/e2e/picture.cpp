#include "e2e/picture.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace kelt::test {
namespace {

constexpr long long kCell = 8;
constexpr long long kLine = 16;
constexpr long long kBaseline = 12;

long long cell_of(long long x) {
  if ((x - kCell / 2) % kCell != 0) throw std::runtime_error("x " + std::to_string(x) + " off the cells");
  return (x - kCell / 2) / kCell;
}

long long line_of(long long y) {
  if ((y + kLine / 2) % kLine != 0) throw std::runtime_error("y " + std::to_string(y) + " off the lines");
  return (y + kLine / 2) / kLine;
}

// Strokes marked per cell, then turned into the drawing characters.
struct Grid {
  std::vector<std::string> h, v, text;

  Grid(long long lines, long long cols)
      : h(lines, std::string(cols, ' ')), v(h), text(h) {}

  char& at(std::vector<std::string>& g, long long line, long long col) {
    if (line < 1 || line > static_cast<long long>(g.size()) || col < 0 ||
        col >= static_cast<long long>(g[0].size()))
      throw std::runtime_error("cell " + std::to_string(col) + "," + std::to_string(line) +
                               " outside the drawing");
    return g[line - 1][col];
  }

  void stroke(const XmlElement& e, std::vector<Diagonal>& diagonals) {
    long long c1 = cell_of(attr_number(e, "x1")), c2 = cell_of(attr_number(e, "x2"));
    long long l1 = line_of(attr_number(e, "y1")), l2 = line_of(attr_number(e, "y2"));
    if (c1 != c2 && l1 != l2) {
      diagonals.push_back({c1, l1, c2, l2});
    } else if (l1 == l2) {
      for (long long c = std::min(c1, c2); c <= std::max(c1, c2); ++c) at(h, l1, c) = '-';
    } else {
      for (long long l = std::min(l1, l2); l <= std::max(l1, l2); ++l) at(v, l, c1) = '|';
    }
  }

  void put_text(const XmlElement& e) {
    long long x = attr_number(e, "x"), y = attr_number(e, "y");
    if (x % kCell != 0 || (y - kBaseline) % kLine != 0) throw std::runtime_error("text off the cells");
    if (attr_number(e, "textLength") != kCell * static_cast<long long>(e.text.size()))
      throw std::runtime_error("text '" + e.text + "' not as long as its cells");
    long long line = (y - kBaseline) / kLine + 1;
    for (size_t i = 0; i < e.text.size(); ++i) at(text, line, x / kCell + static_cast<long long>(i)) = e.text[i];
  }

  std::vector<std::string> rows() const {
    std::vector<std::string> out = text;
    for (size_t l = 0; l < out.size(); ++l)
      for (size_t c = 0; c < out[l].size(); ++c) {
        if (text[l][c] != ' ') continue;
        bool hs = h[l][c] != ' ', vs = v[l][c] != ' ';
        out[l][c] = hs && vs ? '+' : hs ? '-' : vs ? '|' : ' ';
      }
    return out;
  }
};

}  // namespace

std::string picture_fault(const XmlDocument& doc) {
  if (!doc.error.empty()) return "not well-formed: " + doc.error;
  if (doc.declaration.find("version=\"1.0\"") == std::string::npos) return "no XML declaration";
  if (doc.elements.empty() || doc.elements[0].name != "svg") return "the root is not svg";
  const XmlElement& root = doc.elements[0];
  for (const char* a : {"width", "height", "viewBox", "xmlns", "version"})
    if (!root.attrs.count(a)) return std::string("the root has no ") + a;
  if (root.attrs.at("xmlns") != "http://www.w3.org/2000/svg") return "another namespace";
  const std::set<std::string> names = {"style", "rect", "line", "text"};
  for (size_t i = 1; i < doc.elements.size(); ++i) {
    const XmlElement& e = doc.elements[i];
    if (!names.count(e.name) || e.depth != 1) return "element " + e.name + " where it does not belong";
  }
  return "";
}

Picture read_picture(const std::string& svg, long long line_len) {
  Picture p;
  XmlDocument doc = read_xml(svg);
  p.error = picture_fault(doc);
  if (!p.error.empty()) return p;
  try {
    const XmlElement& root = doc.elements[0];
    p.width = attr_number(root, "width");
    p.height = attr_number(root, "height");
    p.view_box = root.attrs.at("viewBox");
    if (p.height % kLine != 0) throw std::runtime_error("height not in lines");
    Grid grid(p.height / kLine, line_len - 3);
    for (const XmlElement& e : doc.elements) {
      if (e.name == "line") grid.stroke(e, p.diagonals);
      if (e.name == "text") grid.put_text(e);
    }
    p.rows = grid.rows();
  } catch (const std::exception& e) {
    p.error = e.what();
  }
  return p;
}

std::vector<std::string> drawing_rows(const std::string& nas) {
  std::vector<std::string> rows;
  for (size_t start = 0, end; (end = nas.find(" \r\n", start)) != std::string::npos; start = end + 3)
    rows.push_back(nas.substr(start, end - start));
  return rows;
}

}  // namespace kelt::test
