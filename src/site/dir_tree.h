// The directories of a site, walked in one pass over the records sorted by
// path: a directory's records stand together in that order, so that only
// the directories above the record at hand are held, each with its own
// entries, never the whole tree.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "site/source_record.h"

namespace kelt {

struct DirTotals {
  size_t files = 0;
  size_t functions = 0;
  std::array<size_t, kStateCount> by_state{};  // ORDER STATES
  void add(const SourceRecord& r);
  void add(const DirTotals& t);
};

struct SubDir {
  std::string name;
  DirTotals totals;  // of everything below it
};

struct DirListing {
  std::string rel;  // "" for the site's root
  DirTotals totals;
  std::vector<SubDir> dirs;                  // by name
  std::vector<const SourceRecord*> files;    // its own, by name
};

// Calls each for every directory of the records, after the directories
// below it, the root last; stops at the first false, which it returns.
bool for_each_dir(const std::vector<SourceRecord>& records,
                  const std::function<bool(const DirListing&)>& each);

// The directories of the records, the root left out.
std::set<std::string> dirs_of_records(const std::vector<SourceRecord>& records);

}  // namespace kelt
