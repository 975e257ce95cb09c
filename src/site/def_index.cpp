/*
 * Numbers the functions of all records in one flat list, sorts the numbers by name, and enters
 * each name's run of the sorted list in an open-addressing hash table. A lookup hashes the name to
 * its slot, takes the run there and narrows it by file, then by directory. The index refers to the
 * records and reads names from them, so they must outlive it unchanged.
 */
#include "site/def_index.h"

#include <algorithm>
#include <map>
#include <string>

namespace kelt {
namespace {

uint64_t hash_of(std::string_view s) {
  uint64_t h = 14695981039346656037ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

std::string_view dir_part(const std::string& rel) {
  size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string_view() : std::string_view(rel).substr(0, slash);
}

}  // namespace

DefIndex::DefIndex(const std::vector<SourceRecord>& records) : records_(records) {
  std::map<std::string_view, uint32_t> dirs;
  for (uint32_t s = 0; s < records.size(); ++s) {
    first_.push_back(static_cast<uint32_t>(defs_.size()));
    // The size is read before the insertion, so a new directory gets the next number, from 0, and
    // a known one keeps its own.
    dir_.push_back(dirs.try_emplace(dir_part(records[s].rel), static_cast<uint32_t>(dirs.size()))
                       .first->second);
    for (uint32_t f = 0; f < records[s].functions.size(); ++f) defs_.push_back({s, f});
  }
  by_name_.resize(defs_.size());
  for (uint32_t d = 0; d < by_name_.size(); ++d) by_name_[d] = d;
  // Stable, so that definitions of the same name stay in the order of their numbers, the order in
  // which resolve returns them.
  std::stable_sort(by_name_.begin(), by_name_.end(),
                   [this](uint32_t a, uint32_t b) { return name_of(a) < name_of(b); });
  std::vector<Slot> names;  // the range of each name
  for (uint32_t at = 0, end; at < by_name_.size(); at = end) {
    std::string_view name = name_of(by_name_[at]);
    for (end = at + 1; end < by_name_.size() && name_of(by_name_[end]) == name; ++end) {
    }
    names.push_back({at, end, static_cast<uint32_t>(hash_of(name) >> 32)});
  }
  // at most half the slots taken
  size_t size = 16;
  while (size < 2 * names.size()) size *= 2;
  // Nine names give 32 slots. The size is a power of two so that slot_of can mask the hash, and
  // the free slots end its search for an absent name.
  slots_.assign(size, Slot{});
  for (const Slot& n : names) slots_[slot_of(name_of(by_name_[n.at]), n.tag)] = n;
}

// The slot of name: its own, or the empty one where it would go.
size_t DefIndex::slot_of(std::string_view name, uint32_t tag) const {
  size_t mask = slots_.size() - 1;
  for (size_t i = hash_of(name) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    // A name's range has at least one entry, so at == end can only mean a free slot.
    if (slot.at == slot.end || (slot.tag == tag && name_of(by_name_[slot.at]) == name)) return i;
  }
}

std::pair<uint32_t, uint32_t> DefIndex::find(std::string_view name) const {
  const Slot& slot = slots_[slot_of(name, static_cast<uint32_t>(hash_of(name) >> 32))];
  return {slot.at, slot.end};
}

void DefIndex::resolve(uint32_t s, std::string_view name, std::vector<uint32_t>& to) const {
  to.clear();
  auto [at, end] = find(name);
  for (uint32_t i = at; i < end; ++i) {
    if (defs_[by_name_[i]].source == s) to.push_back(by_name_[i]);
  }
  if (to.empty()) {
    for (uint32_t i = at; i < end; ++i) {
      if (dir_[defs_[by_name_[i]].source] == dir_[s]) to.push_back(by_name_[i]);
    }
  }
  // found in neither: all, in their order
  if (!to.empty()) return;
  to.assign(by_name_.begin() + at, by_name_.begin() + end);
}

}  // namespace kelt
