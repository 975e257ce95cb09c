#include "generate/svg_geometry.h"

#include <algorithm>

namespace kelt {
namespace {

// A text's box stays this far from the middle of every line (a stroke is
// 1.5 units wide), and the corner labels this far inside the header's edges.
constexpr double kClear = 2.5;
constexpr int64_t kInset = 4;
constexpr int64_t kFirstBaseline = 17;  // of a header's first line, below its top
constexpr int64_t kHeightMax = int64_t{1} << 24;
// the baseline of a corner or case label above the bottom edge: the inset and
// the descent, rounded up
constexpr int64_t kLabelLift = kInset + static_cast<int64_t>(kDescent) + 1;

struct Point {
  double x, y;
};

struct Box {
  double left, top, right, bottom;
};

struct Segment {
  Point a, b;
};

Box box_of(const HeaderText& t) {
  return {double(t.x), t.y - kAscent, double(t.x + t.width), t.y + kDescent};
}

// > 0 when p lies left of the way from a to b (y grows downwards), < 0 right of it.
double side(const Segment& s, Point p) {
  return (s.b.x - s.a.x) * (p.y - s.a.y) - (s.b.y - s.a.y) * (p.x - s.a.x);
}

// Distances are compared squared: the math library stays out of the program.
double square(double v) { return v * v; }

double distance2(Point p, const Segment& s) {
  double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return square(s.a.x + t * dx - p.x) + square(s.a.y + t * dy - p.y);
}

double distance2(Point p, const Box& b) {
  return square(std::max({b.left - p.x, 0.0, p.x - b.right})) + square(std::max({b.top - p.y, 0.0, p.y - b.bottom}));
}

// True when box b lies wholly on the side of line s that point inside is
// on, at least kClear from it.
bool clear_on_side(const Box& b, const Segment& s, Point inside) {
  const Point corners[] = {{b.left, b.top}, {b.right, b.top}, {b.left, b.bottom}, {b.right, b.bottom}};
  double want = side(s, inside);
  for (Point c : corners) {
    if (side(s, c) * want <= 0) return false;
    if (distance2(c, s) < square(kClear)) return false;
  }
  return distance2(s.a, b) >= square(kClear) && distance2(s.b, b) >= square(kClear);
}

Point apex(const HeaderShape& s, int64_t height) {
  return {double(s.apex_x), double(s.top + height - s.apex_rise)};
}

Segment left_line(const HeaderShape& s, int64_t height) {
  return {{double(s.left), double(s.top)}, apex(s, height)};
}

Segment right_line(const HeaderShape& s, int64_t height) {
  return {{double(s.right), double(s.top)}, apex(s, height)};
}

// Places the lines of the condition, each centred between the two slanted
// lines at its baseline; true when all stand inside the upper triangle.
bool place_condition(const HeaderShape& s, std::vector<HeaderText>& cond, int64_t height) {
  Segment l = left_line(s, height), r = right_line(s, height);
  double depth = double(height - s.apex_rise);
  Point inside_l{double(s.right), double(s.top)}, inside_r{double(s.left), double(s.top)};
  for (size_t j = 0; j < cond.size(); ++j) {
    HeaderText& t = cond[j];
    t.y = s.top + kFirstBaseline + static_cast<int64_t>(j) * kLine;
    double f = (t.y - s.top) / depth;
    double from = s.left + (s.apex_x - s.left) * f, to = s.right - (s.right - s.apex_x) * f;
    t.x = rounded((from + to - double(t.width)) / 2);
    if (t.width == 0) continue;
    Box b = box_of(t);
    if (b.top - s.top < kClear || b.bottom > s.top + depth) return false;
    if (!clear_on_side(b, l, inside_l) || !clear_on_side(b, r, inside_r)) return false;
  }
  return true;
}

// The least height from min_height on at which fits holds, or -1 when it
// holds at none below kHeightMax.
template <typename Fits>
int64_t least_height(int64_t min_height, const Fits& fits) {
  int64_t lo = std::max<int64_t>(min_height, 1);
  if (fits(lo)) return lo;
  int64_t hi = lo * 2;
  while (!fits(hi)) {
    if (hi > kHeightMax) return -1;
    lo = hi;
    hi *= 2;
  }
  while (hi - lo > 1) {
    int64_t mid = lo + (hi - lo) / 2;
    (fits(mid) ? hi : lo) = mid;
  }
  return hi;
}

// Fixes the height: the least at which fits holds, else min_height.
template <typename Fits>
void fix_height(HeaderShape& s, int64_t min_height, const Fits& fits) {
  int64_t h = least_height(min_height, fits);
  s.height = h < 0 ? min_height : h;
  fits(s.height);
}

}  // namespace

int64_t rounded(double v) { return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5); }

double left_line_y(const HeaderShape& s, double x) {
  double run = double(s.apex_x - s.left);
  double depth = double(s.height - s.apex_rise);
  return run > 0 ? s.top + depth * (x - s.left) / run : double(s.top + depth);
}

void place_branch_header(HeaderShape& s, std::vector<HeaderText>& cond, HeaderText& t, HeaderText& f,
                         int64_t min_height) {
  s.apex_rise = 0;
  // T in the lower left corner, F in the lower right one, below the diagonals
  auto corner_fits = [&](HeaderText& label, bool left, int64_t h) {
    if (label.width == 0) return true;
    label.x = left ? s.left + kInset : s.right - kInset - label.width;
    label.y = s.top + h - kLabelLift;
    Box b = box_of(label);
    Point corner{double(left ? s.left : s.right), double(s.top + h)};
    if (b.top - s.top < kClear) return false;
    return clear_on_side(b, left ? left_line(s, h) : right_line(s, h), corner);
  };
  for (HeaderText* label : {&t, &f}) {
    if (!corner_fits(*label, label == &t, kHeightMax)) label->width = 0;
  }
  fix_height(s, min_height, [&](int64_t h) {
    bool ok = place_condition(s, cond, h);
    ok = corner_fits(t, true, h) && ok;
    return corner_fits(f, false, h) && ok;
  });
}

void place_case_header(HeaderShape& s, std::vector<HeaderText>& cond, std::vector<CaseCell>& cells,
                       int64_t min_height) {
  s.apex_rise = kCaseStrip;
  // in the strip below the point the slanted lines meet at, each centred in its column
  auto place_labels = [&](int64_t h) {
    for (CaseCell& c : cells) {
      c.label.x = (c.left + c.right - c.label.width) / 2;
      c.label.y = s.top + h - kLabelLift;
    }
  };
  fix_height(s, std::max(min_height, kCaseStrip + kLine), [&](int64_t h) {
    place_labels(h);
    return place_condition(s, cond, h);
  });
}

bool label_fits(int64_t left, int64_t right, int64_t width) {
  return width > 0 && width + 2 * (kInset + 1) <= right - left;
}

}  // namespace kelt
