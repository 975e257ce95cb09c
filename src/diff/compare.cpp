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
  uint32_t weight(int64_t i, int64_t j) const {
    const TreeBox& x = a_.boxes[i];
    const TreeBox& y = b_.boxes[j];
    if (x.kind != y.kind) return 0;
    if (x.hash == y.hash) return kIdentical;
    if (x.kind != TreeBoxKind::kText) return x.text == y.text ? kSameHeader : kSimilar;
    return similar(x.letters, y.letters) ? kSimilar : 0;
  }

  void match(int64_t i, int64_t j) {
    const TreeBox& x = a_.boxes[i];
    const TreeBox& y = b_.boxes[j];
    if (x.hash == y.hash) return;
    if (x.text != y.text) {
      c_.before[i] = c_.after[j] = Mark::kChanged;
      if (counts_as_box(x.kind)) ++c_.counts.changed;
    }
    align(x.children, y.children);
  }

  // An if's columns stay where they are: then with then, else with else.
  static bool columns_of_if(const std::vector<int64_t>& xs, const std::vector<int64_t>& ys,
                            const BoxTree& a) {
    return !xs.empty() && xs.size() == ys.size() && a.boxes[xs[0]].kind == TreeBoxKind::kBranch;
  }

  void align(const std::vector<int64_t>& xs, const std::vector<int64_t>& ys) {
    if (columns_of_if(xs, ys, a_)) {
      for (size_t k = 0; k < xs.size(); ++k) match(xs[k], ys[k]);
      return;
    }
    size_t from = 0, n = xs.size(), m = ys.size();
    while (from < n && from < m && a_.boxes[xs[from]].hash == b_.boxes[ys[from]].hash) ++from;
    while (n > from && m > from && a_.boxes[xs[n - 1]].hash == b_.boxes[ys[m - 1]].hash) --n, --m;
    std::vector<int64_t> x(xs.begin() + from, xs.begin() + n), y(ys.begin() + from, ys.begin() + m);
    weigh_middle(x, y);
  }

  // The weighted longest common subsequence of the middle parts; a middle
  // too long for it is cut at its anchors first.
  void weigh_middle(const std::vector<int64_t>& x, const std::vector<int64_t>& y) {
    size_t n = x.size(), m = y.size();
    if (static_cast<int64_t>(n) * static_cast<int64_t>(m) > kMaxPairs) {
      cut_at_anchors(x, y);
      return;
    }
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
    for (size_t k = i; k < n; ++k) gone_.push_back(x[k]);
    for (size_t k = j; k < m; ++k) come_.push_back(y[k]);
  }

  // The anchors of two long lists: the subtrees found once in each, the
  // longest run of them in the same order on both sides. The parts between
  // them are weighed on their own; without anchors the lists are removed
  // and added whole.
  void cut_at_anchors(const std::vector<int64_t>& x, const std::vector<int64_t>& y) {
    std::unordered_map<uint64_t, int64_t> seen;  // once on both sides: its place in y
    for (int64_t i : x) seen[a_.boxes[i].hash] = seen.count(a_.boxes[i].hash) ? -2 : -1;
    for (size_t j = 0; j < y.size(); ++j) {
      auto found = seen.find(b_.boxes[y[j]].hash);
      if (found != seen.end()) found->second = found->second == -1 ? static_cast<int64_t>(j) : -2;
    }
    std::vector<std::pair<size_t, size_t>> pairs;  // (place in x, place in y)
    for (size_t i = 0; i < x.size(); ++i) {
      int64_t j = seen[a_.boxes[x[i]].hash];
      if (j >= 0) pairs.emplace_back(i, static_cast<size_t>(j));
    }
    std::vector<std::pair<size_t, size_t>> anchors = rising_run(pairs);
    if (anchors.empty()) {
      gone_.insert(gone_.end(), x.begin(), x.end());
      come_.insert(come_.end(), y.begin(), y.end());
      return;
    }
    size_t i0 = 0, j0 = 0;
    anchors.emplace_back(x.size(), y.size());
    for (const auto& [i, j] : anchors) {
      weigh_middle(std::vector<int64_t>(x.begin() + i0, x.begin() + i),
                   std::vector<int64_t>(y.begin() + j0, y.begin() + j));
      i0 = i + 1, j0 = j + 1;
    }
  }

  // The longest run of pairs whose second places rise (patience sorting).
  static std::vector<std::pair<size_t, size_t>> rising_run(
      const std::vector<std::pair<size_t, size_t>>& pairs) {
    std::vector<size_t> tops;  // index in pairs of the last pair of each pile
    std::vector<int64_t> before(pairs.size(), -1);
    for (size_t k = 0; k < pairs.size(); ++k) {
      auto pile = std::lower_bound(tops.begin(), tops.end(), pairs[k].second,
                                   [&](size_t t, size_t v) { return pairs[t].second < v; });
      if (pile != tops.begin()) before[k] = static_cast<int64_t>(*(pile - 1));
      if (pile == tops.end()) tops.push_back(k);
      else *pile = k;
    }
    std::vector<std::pair<size_t, size_t>> run;
    for (int64_t k = tops.empty() ? -1 : static_cast<int64_t>(tops.back()); k >= 0; k = before[k])
      run.push_back(pairs[k]);
    std::reverse(run.begin(), run.end());
    return run;
  }

  static int64_t boxes_in(const BoxTree& t, int64_t i) {
    int64_t n = counts_as_box(t.boxes[i].kind) ? 1 : 0;
    for (int64_t c : t.boxes[i].children) n += boxes_in(t, c);
    return n;
  }

  // The boxes of an added or removed subtree that stay added or removed:
  // a box moved out of it counts with its move.
  static int64_t boxes_left(const BoxTree& t, int64_t i, const std::vector<Mark>& marks) {
    if (marks[i] == Mark::kMoved) return 0;
    int64_t n = counts_as_box(t.boxes[i].kind) ? 1 : 0;
    for (int64_t c : t.boxes[i].children) n += boxes_left(t, c, marks);
    return n;
  }

  // Every box of the subtrees of roots, each before its children, without
  // the subtrees of the boxes moved already.
  static std::vector<int64_t> within(const BoxTree& t, const std::vector<int64_t>& roots,
                                     const std::vector<Mark>& marks) {
    std::vector<int64_t> all, stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
      int64_t i = stack.back();
      stack.pop_back();
      if (marks[i] == Mark::kMoved) continue;
      all.push_back(i);
      const std::vector<int64_t>& c = t.boxes[i].children;
      stack.insert(stack.end(), c.rbegin(), c.rend());
    }
    return all;
  }

  // A box and everything inside it are no longer free to move.
  static void take_subtree(const BoxTree& t, int64_t i, std::vector<bool>& taken) {
    taken[i] = true;
    for (int64_t c : t.boxes[i].children) take_subtree(t, c, taken);
  }

  uint64_t header_key(const TreeBox& b) const {
    return std::hash<std::string>{}(b.text) * 31 + static_cast<uint64_t>(b.kind);
  }

  // One round over the boxes added so far and the boxes inside them (a
  // statement moved into a new loop): each takes a removed box, or one
  // inside a removed box, of the same subtree, or else a removed structure
  // of the same kind and header, whose insides are then compared (which
  // may leave more boxes unmatched for the next round).
  bool pair_moves() {
    std::vector<bool> taken_before(a_.boxes.size(), false), taken_after(b_.boxes.size(), false);
    std::unordered_multimap<uint64_t, int64_t> same, header;
    for (int64_t i : within(a_, gone_, c_.before)) {
      same.emplace(a_.boxes[i].hash, i);
      if (a_.boxes[i].kind != TreeBoxKind::kText) header.emplace(header_key(a_.boxes[i]), i);
    }
    auto take = [&](std::unordered_multimap<uint64_t, int64_t>& from, uint64_t key) -> int64_t {
      for (auto [at, end] = from.equal_range(key); at != end; ++at)
        if (!taken_before[at->second]) return at->second;
      return -1;
    };
    bool inside = false;
    for (int64_t j : within(b_, come_, c_.after)) {
      if (taken_after[j]) continue;
      const TreeBox& y = b_.boxes[j];
      int64_t i = take(same, y.hash);
      bool whole = i >= 0;
      if (!whole && y.kind != TreeBoxKind::kText) i = take(header, header_key(y));
      if (i < 0) continue;
      take_subtree(a_, i, taken_before);
      take_subtree(b_, j, taken_after);
      c_.before[i] = c_.after[j] = Mark::kMoved;
      c_.counts.moved += whole ? boxes_in(b_, j) : 1;
      if (!whole) match(i, j), inside = true;
    }
    return inside;
  }

  // A box removed at one place and added at another moved; what is left
  // is removed or added.
  void find_moves() {
    while (pair_moves()) {
    }
    for (int64_t j : come_) {
      if (c_.after[j] == Mark::kMoved) continue;
      c_.after[j] = Mark::kAdded;
      c_.counts.added += boxes_left(b_, j, c_.after);
    }
    for (int64_t i : gone_) {
      if (c_.before[i] == Mark::kMoved) continue;
      c_.before[i] = Mark::kRemoved;
      c_.counts.removed += boxes_left(a_, i, c_.before);
    }
  }

  const BoxTree& a_;
  const BoxTree& b_;
  Comparison c_;
  std::vector<int64_t> gone_;  // outermost boxes left unmatched, before
  std::vector<int64_t> come_;  // and after
};

}  // namespace

Comparison compare_trees(const BoxTree& before, const BoxTree& after) {
  return TreeCompare(before, after).run();
}

}  // namespace kelt
