#include "diff/compare.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string>
#include <unordered_map>

namespace kelt {
namespace {

// Weights of a match of two children (0: they do not match).
constexpr uint32_t kIdentical = 3;
constexpr uint32_t kSameHeader = 2;
constexpr uint32_t kSimilar = 1;

// Two texts are alike when at least half their letter pairs are shared.
bool similar(uint64_t a, uint64_t b) {
  int both = std::popcount(a & b), all = std::popcount(a) + std::popcount(b);
  return all == 0 || 4 * both >= all;
}

class TreeCompare {
 public:
  TreeCompare(const BoxTree& a, const BoxTree& b) : a_(a), b_(b) {
    c_.before.assign(a.boxes.size(), Mark::kSame);
    c_.after.assign(b.boxes.size(), Mark::kSame);
  }

  Comparison run() {
    match(0, 0);
    find_moves();
    return std::move(c_);
  }

 private:
  uint32_t weight(int32_t i, int32_t j) const {
    const Box& x = a_.boxes[i];
    const Box& y = b_.boxes[j];
    if (x.kind != y.kind) return 0;
    if (x.hash == y.hash) return kIdentical;
    if (x.kind != BoxKind::kText) return x.text == y.text ? kSameHeader : kSimilar;
    return similar(x.letters, y.letters) ? kSimilar : 0;
  }

  void match(int32_t i, int32_t j) {
    const Box& x = a_.boxes[i];
    const Box& y = b_.boxes[j];
    if (x.hash == y.hash) return;
    if (x.text != y.text) {
      c_.before[i] = c_.after[j] = Mark::kChanged;
      if (counts_as_box(x.kind)) ++c_.counts.changed;
    }
    align(x.children, y.children);
  }

  // An if's columns stay where they are: then with then, else with else.
  static bool columns_of_if(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys,
                            const BoxTree& a) {
    return !xs.empty() && xs.size() == ys.size() && a.boxes[xs[0]].kind == BoxKind::kBranch;
  }

  void align(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys) {
    if (columns_of_if(xs, ys, a_)) {
      for (size_t k = 0; k < xs.size(); ++k) match(xs[k], ys[k]);
      return;
    }
    size_t from = 0, n = xs.size(), m = ys.size();
    while (from < n && from < m && a_.boxes[xs[from]].hash == b_.boxes[ys[from]].hash) ++from;
    while (n > from && m > from && a_.boxes[xs[n - 1]].hash == b_.boxes[ys[m - 1]].hash) --n, --m;
    std::vector<int32_t> x(xs.begin() + from, xs.begin() + n), y(ys.begin() + from, ys.begin() + m);
    weigh_middle(x, y);
  }

  // The weighted longest common subsequence of the middle parts.
  void weigh_middle(const std::vector<int32_t>& x, const std::vector<int32_t>& y) {
    size_t n = x.size(), m = y.size();
    if (static_cast<int64_t>(n) * static_cast<int64_t>(m) > kMaxPairs) n = m = 0;
    std::vector<uint32_t> best((n + 1) * (m + 1), 0);
    auto at = [m, &best](size_t i, size_t j) -> uint32_t& { return best[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;)
      for (size_t j = m; j-- > 0;) {
        uint32_t w = weight(x[i], y[j]);
        at(i, j) = std::max({at(i + 1, j), at(i, j + 1), w > 0 ? at(i + 1, j + 1) + w : 0});
      }
    size_t i = 0, j = 0;
    while (i < n && j < m) {
      uint32_t w = weight(x[i], y[j]);
      if (w > 0 && at(i, j) == at(i + 1, j + 1) + w) match(x[i++], y[j++]);
      else if (at(i, j) == at(i + 1, j)) gone_.push_back(x[i++]);
      else come_.push_back(y[j++]);
    }
    for (size_t k = i; k < x.size(); ++k) gone_.push_back(x[k]);
    for (size_t k = j; k < y.size(); ++k) come_.push_back(y[k]);
  }

  static int64_t boxes_in(const BoxTree& t, int32_t i) {
    int64_t n = counts_as_box(t.boxes[i].kind) ? 1 : 0;
    for (int32_t c : t.boxes[i].children) n += boxes_in(t, c);
    return n;
  }

  uint64_t header_key(const Box& b) const {
    return std::hash<std::string>{}(b.text) * 31 + static_cast<uint64_t>(b.kind);
  }

  // One round over the boxes added so far: each takes a removed box of the
  // same subtree, or else a removed structure of the same kind and header,
  // whose insides are then compared (which may leave more boxes unmatched).
  bool pair_moves(std::vector<bool>& moved_before, std::vector<bool>& moved_after) {
    std::unordered_multimap<uint64_t, int32_t> same, header;
    for (int32_t i : gone_) {
      if (moved_before[i]) continue;
      same.emplace(a_.boxes[i].hash, i);
      if (a_.boxes[i].kind != BoxKind::kText) header.emplace(header_key(a_.boxes[i]), i);
    }
    auto take = [&](std::unordered_multimap<uint64_t, int32_t>& from, uint64_t key) -> int32_t {
      for (auto [at, end] = from.equal_range(key); at != end; ++at)
        if (!moved_before[at->second]) return at->second;
      return -1;
    };
    bool inside = false;
    for (size_t k = 0, n = come_.size(); k < n; ++k) {
      int32_t j = come_[k];
      if (moved_after[j]) continue;
      const Box& y = b_.boxes[j];
      int32_t i = take(same, y.hash);
      bool whole = i >= 0;
      if (!whole && y.kind != BoxKind::kText) i = take(header, header_key(y));
      if (i < 0) continue;
      moved_before[i] = moved_after[j] = true;
      c_.before[i] = c_.after[j] = Mark::kMoved;
      c_.counts.moved += whole ? boxes_in(b_, j) : 1;
      if (!whole) match(i, j), inside = true;
    }
    return inside;
  }

  // A box removed at one place and added at another moved; what is left
  // is removed or added.
  void find_moves() {
    std::vector<bool> moved_before(a_.boxes.size(), false), moved_after(b_.boxes.size(), false);
    while (pair_moves(moved_before, moved_after)) {
    }
    for (int32_t j : come_) {
      if (moved_after[j]) continue;
      c_.after[j] = Mark::kAdded;
      c_.counts.added += boxes_in(b_, j);
    }
    for (int32_t i : gone_) {
      if (moved_before[i]) continue;
      c_.before[i] = Mark::kRemoved;
      c_.counts.removed += boxes_in(a_, i);
    }
  }

  const BoxTree& a_;
  const BoxTree& b_;
  Comparison c_;
  std::vector<int32_t> gone_;  // outermost boxes left unmatched, before
  std::vector<int32_t> come_;  // and after
};

}  // namespace

Comparison compare_trees(const BoxTree& before, const BoxTree& after) {
  return TreeCompare(before, after).run();
}

}  // namespace kelt
