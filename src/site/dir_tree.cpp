/*
 * Rebuilds the tree from sorted paths with a stack of open listings, one for each level. A record
 * outside the top directory closes it: the listing goes to the callback and its totals are then
 * added to the parent's, which are thus complete when its own turn comes. Listings point into the
 * records, which must stay in place during the walk.
 */
#include "site/dir_tree.h"

#include <utility>

namespace kelt {

void DirTotals::add(const SourceRecord& r) {
  ++files;
  functions += r.functions.size();
  ++by_state[static_cast<size_t>(r.state)];
}

void DirTotals::add(const DirTotals& t) {
  files += t.files;
  functions += t.functions;
  for (size_t s = 0; s < kStateCount; ++s) by_state[s] += t.by_state[s];
}

namespace {

// The length of rel's directory part, without its last slash; 0 for none.
size_t dir_length(const std::string& rel) {
  size_t slash = rel.rfind('/');
  return slash == std::string::npos ? 0 : slash;
}

// Whether dir is rel's directory or one above it.
bool holds(const std::string& dir, const std::string& rel) {
  // The slash test keeps "kernel" from holding "kernel2/a.c".
  return dir.empty() || (rel.size() > dir.size() && rel.compare(0, dir.size(), dir) == 0 &&
                         rel[dir.size()] == '/');
}

// Without a slash, rfind gives npos, and adding 1 wraps it to 0, so the whole name is returned.
std::string leaf(const std::string& dir) { return dir.substr(dir.rfind('/') + 1); }

}  // namespace

bool for_each_dir(const std::vector<SourceRecord>& records,
                  const std::function<bool(const DirListing&)>& each) {
  std::vector<DirListing> open(1);  // the root, then each directory below the last
  auto close_last = [&]() {
    // Moved out before the pop, after which the back of the stack is the parent. The callers
    // therefore close only while more than the root is open.
    DirListing done = std::move(open.back());
    open.pop_back();
    if (!each(done)) return false;
    open.back().totals.add(done.totals);
    open.back().dirs.push_back({leaf(done.rel), done.totals});
    return true;
  };
  for (const SourceRecord& r : records) {
    while (open.size() > 1 && !holds(open.back().rel, r.rel)) {
      if (!close_last()) return false;
    }
    std::string dir = r.rel.substr(0, dir_length(r.rel));
    while (open.back().rel != dir) {
      // Opens one level a turn, so directories without files of their own are listed too: from
      // "kernel" towards "kernel/sched/rt", first "kernel/sched", then the full path.
      size_t next = dir.find('/', open.back().rel.empty() ? 0 : open.back().rel.size() + 1);
      open.push_back(DirListing{});
      open.back().rel = dir.substr(0, next == std::string::npos ? dir.size() : next);
    }
    open.back().files.push_back(&r);
    open.back().totals.add(r);
  }
  while (open.size() > 1) {
    if (!close_last()) return false;
  }
  return each(open.back());
}

std::set<std::string> dirs_of_records(const std::vector<SourceRecord>& records) {
  std::set<std::string> dirs;
  for (const SourceRecord& r : records) {
    for (size_t slash = r.rel.find('/'); slash != std::string::npos;
         slash = r.rel.find('/', slash + 1))
      dirs.insert(r.rel.substr(0, slash));
  }
  return dirs;
}

}  // namespace kelt
