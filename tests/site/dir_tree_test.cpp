// The walk over the directories of sorted records: each directory once,
// after those below it, with its own files and the totals of its subtree,
// even where names of its parent sort between its records' neighbours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/dir_tree.h"

namespace kelt::test {
namespace {

SourceRecord record(const std::string& rel, SourceState state, size_t functions) {
  SourceRecord r;
  r.rel = rel;
  r.state = state;
  r.functions.resize(functions);
  return r;
}

// One line per directory as the walk gives it: its path, its subdirectories
// with their files, its own files, its totals (files, functions, drawn).
std::vector<std::string> walk(const std::vector<SourceRecord>& records) {
  std::vector<std::string> seen;
  for_each_dir(records, [&seen](const DirListing& d) {
    std::string line = "[" + d.rel + "]";
    for (const SubDir& s : d.dirs) line += " " + s.name + "/" + std::to_string(s.totals.files);
    for (const SourceRecord* r : d.files) line += " " + r->rel;
    line += " = " + std::to_string(d.totals.files) + " " + std::to_string(d.totals.functions) +
            " " + std::to_string(d.totals.by_state[0]);
    seen.push_back(line);
    return true;
  });
  return seen;
}

TEST(DirTree, EachDirectoryOnceAfterThoseBelowIt) {
  // '-' and '.' sort before '/', '0' after it: a/b's records stand between
  // files of a
  std::vector<SourceRecord> records = {
      record("a/b-y.c", SourceState::kDrawn, 1), record("a/b.c", SourceState::kOpen, 2),
      record("a/b/c/x.c", SourceState::kDrawn, 3), record("a/b/y.c", SourceState::kDrawn, 4),
      record("a/b0.c", SourceState::kDrawn, 5), record("top.c", SourceState::kUnread, 0),
  };
  EXPECT_EQ(walk(records), (std::vector<std::string>{
                               "[a/b/c] a/b/c/x.c = 1 3 1",
                               "[a/b] c/1 a/b/y.c = 2 7 2",
                               "[a] b/2 a/b-y.c a/b.c a/b0.c = 5 15 4",
                               "[] a/5 top.c = 6 15 4",
                           }));
  EXPECT_EQ(dirs_of_records(records), (std::set<std::string>{"a", "a/b", "a/b/c"}));
}

TEST(DirTree, AFalseFromTheCallStopsTheWalk) {
  std::vector<SourceRecord> records = {record("a/x.c", SourceState::kDrawn, 1),
                                       record("b/y.c", SourceState::kDrawn, 1)};
  std::vector<std::string> seen;
  EXPECT_FALSE(for_each_dir(records, [&seen](const DirListing& d) {
    seen.push_back(d.rel);
    return false;
  }));
  EXPECT_EQ(seen, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace kelt::test
