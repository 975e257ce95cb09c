#include "diff/box_tree.h"

#include <cstdlib>
#include <functional>

namespace kelt {
namespace {

struct KindClass {
  std::string_view cls;
  TreeBoxKind kind;
};

// The classes of the picture's groups that are boxes of their own; a block
// is a branch or a case by its parent, and otherwise only holds boxes.
constexpr KindClass kKindClass[] = {
    {"nsd-if", TreeBoxKind::kIf},
    {"nsd-switch", TreeBoxKind::kSwitch}, {"nsd-loop", TreeBoxKind::kLoop},
    {"nsd-do", TreeBoxKind::kDo},
};

// A group open in the picture: the box it made (-1 for one that only holds
// boxes) and what it holds.
enum class Holds : uint8_t { kBoxes, kHeader, kTextLines };
struct Group {
  int64_t box;
  Holds holds;
};


// The value of attribute name in a tag's text; empty when it has none.
std::string_view attribute(std::string_view tag, std::string_view name) {
  std::string key = " " + std::string(name) + "=\"";
  size_t at = tag.find(key);
  if (at == std::string_view::npos) return {};
  at += key.size();
  size_t end = tag.find('"', at);
  return end == std::string_view::npos ? std::string_view{} : tag.substr(at, end - at);
}

int64_t number_of(std::string_view tag, std::string_view name) {
  return std::strtoll(std::string(attribute(tag, name)).c_str(), nullptr, 10);
}

double number(std::string_view tag, std::string_view name) {
  std::string value(attribute(tag, name));
  return value.empty() ? 0 : std::strtod(value.c_str(), nullptr);
}

// The kind of the box a group makes in the box parent, or the root kind
// for a group that makes none.
TreeBoxKind kind_of(std::string_view cls, TreeBoxKind parent) {
  for (const KindClass& k : kKindClass)
    if (k.cls == cls) return k.kind;
  if (cls == "nsd-block" && parent == TreeBoxKind::kIf) return TreeBoxKind::kBranch;
  if (cls == "nsd-block" && parent == TreeBoxKind::kSwitch) return TreeBoxKind::kCase;
  return TreeBoxKind::kRoot;
}

// How far a text line reaches above and below its base line.
constexpr double kAscent = 14;
constexpr double kDescent = 5;

class TreeReader {
 public:
  explicit TreeReader(BoxTree& t) : t_(t) { t_.boxes.emplace_back(); }

  void open_group(std::string_view tag) {
    int64_t parent = current();
    std::string_view cls = attribute(tag, "class");
    TreeBoxKind kind = kind_of(cls, t_.boxes[parent].kind);
    if (kind == TreeBoxKind::kRoot) {
      Holds holds = cls == "nsd-header" ? Holds::kHeader
                    : cls == "nsd-text" ? Holds::kTextLines
                                        : Holds::kBoxes;
      groups_.push_back({-1, holds});
      return;
    }
    groups_.push_back({add_box(kind, tag, parent), Holds::kBoxes});
  }

  void close_group() {
    if (!groups_.empty()) groups_.pop_back();
  }

  // A line of the picture widens every box it is drawn in.
  void line(std::string_view tag) {
    widen(number(tag, "x1"), number(tag, "y1"));
    widen(number(tag, "x2"), number(tag, "y2"));
  }

  // A text line of a text box is a box of its own; one of a header joins
  // the structure's text (a case number there says only where the case
  // stands, and is left out).
  void text(std::string_view tag, std::string_view content) {
    bool line_box = !groups_.empty() && groups_.back().holds == Holds::kTextLines;
    if (line_box) groups_.push_back({add_box(TreeBoxKind::kText, tag, current()), Holds::kBoxes});
    double x = number(tag, "x"), y = number(tag, "y");
    widen(x, y - kAscent);
    widen(x + number(tag, "textLength"), y + kDescent);
    widen_head(y - kAscent, y + kDescent);
    if (attribute(tag, "class") != "nsd-case") {
      std::string& into = t_.boxes[current()].text;
      if (!into.empty()) into += ' ';
      into.append(content);
    }
    if (line_box) groups_.pop_back();
  }

 private:
  int64_t add_box(TreeBoxKind kind, std::string_view tag, int64_t parent) {
    TreeBox b;
    b.kind = kind;
    b.line = number_of(tag, "data-line");
    b.end = number_of(tag, "data-end");
    b.parent = parent;
    auto index = static_cast<int64_t>(t_.boxes.size());
    t_.boxes[parent].children.push_back(index);
    t_.boxes.push_back(std::move(b));
    return index;
  }

  int64_t current() const {
    for (auto g = groups_.rbegin(); g != groups_.rend(); ++g)
      if (g->box >= 0) return g->box;
    return 0;
  }

  static void widen_area(BoxArea& a, double x, double y) {
    a.x0 = std::min(a.x0, x), a.y0 = std::min(a.y0, y);
    a.x1 = std::max(a.x1, x), a.y1 = std::max(a.y1, y);
  }

  void widen(double x, double y) {
    widen_area(t_.boxes[0].area, x, y);
    for (const Group& g : groups_)
      if (g.box >= 0) widen_area(t_.boxes[g.box].area, x, y);
  }

  // A header's texts give its height; its width is the structure's.
  void widen_head(double y0, double y1) {
    if (groups_.empty() || groups_.back().holds != Holds::kHeader) return;
    BoxArea& head = t_.boxes[current()].head;
    widen_area(head, 0, y0);
    widen_area(head, 0, y1);
  }

  BoxTree& t_;
  std::vector<Group> groups_;
};

// The characters of a text element up to its end, its inner tags left out.
std::string text_content(std::string_view svg, size_t& at) {
  std::string out;
  size_t end = svg.find("</text>", at);
  if (end == std::string_view::npos) end = svg.size();
  bool in_tag = false;
  for (size_t i = at; i < end; ++i) {
    if (svg[i] == '<') in_tag = true;
    else if (svg[i] == '>') in_tag = false;
    else if (!in_tag) out += svg[i];
  }
  at = end;
  return out;
}

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ULL + (h >> 29); }

// Children come after their parent: one pass from the end sums every tree.
void hash_boxes(BoxTree& t) {
  for (size_t i = t.boxes.size(); i-- > 0;) {
    TreeBox& b = t.boxes[i];
    uint64_t h = mix(0xcbf29ce484222325ULL, static_cast<uint64_t>(b.kind) + 1);
    h = mix(h, std::hash<std::string>{}(b.text));
    for (int64_t c : b.children) h = mix(h, t.boxes[c].hash);
    b.hash = h;
    for (size_t k = 0; k + 1 < b.text.size(); ++k)
      b.letters |= uint64_t{1} << ((static_cast<unsigned char>(b.text[k]) * 31 +
                                   static_cast<unsigned char>(b.text[k + 1])) % 64);
  }
}

}  // namespace

BoxTree read_box_tree(std::string_view svg) {
  BoxTree t;
  TreeReader r(t);
  size_t at = 0;
  while ((at = svg.find('<', at)) != std::string_view::npos) {
    size_t close = svg.find('>', at);
    if (close == std::string_view::npos) break;
    std::string_view tag = svg.substr(at, close - at + 1);
    at = close + 1;
    if (tag.starts_with("<g ") || tag == "<g>") r.open_group(tag);
    else if (tag.starts_with("</g")) r.close_group();
    else if (tag.starts_with("<line ")) r.line(tag);
    else if (tag.starts_with("<text ")) r.text(tag, text_content(svg, at));
  }
  hash_boxes(t);
  return t;
}

bool counts_as_box(TreeBoxKind kind) { return kind != TreeBoxKind::kRoot && kind != TreeBoxKind::kBranch; }

}  // namespace kelt
