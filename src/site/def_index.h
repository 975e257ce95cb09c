// The functions of a site by name, and the definitions a name links to: the
// one of the same file, else of the same directory, else all of them. A
// definition is numbered by its place among all functions, source by source
// in the order of the records. The index holds 24 bytes per function and a
// hash table of three numbers per slot, not the names (they stay in the
// records).
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "site/source_record.h"

namespace kelt {

class DefIndex {
 public:
  explicit DefIndex(const std::vector<SourceRecord>& records);
  // The definitions that a name in source s links to, into to (empty for
  // a name that no function has).
  void resolve(uint32_t s, std::string_view name, std::vector<uint32_t>& to) const;
  uint32_t first_of(uint32_t s) const { return first_[s]; }
  uint32_t source_of(uint32_t d) const { return defs_[d].source; }
  const SiteFunction& function(uint32_t d) const {
    return records_[defs_[d].source].functions[defs_[d].fn];
  }

 private:
  struct Def {
    uint32_t source;
    uint32_t fn;
  };
  std::string_view name_of(uint32_t d) const { return function(d).name; }
  // The range of by_name_ that holds name, or an empty one.
  std::pair<uint32_t, uint32_t> find(std::string_view name) const;
  size_t slot_of(std::string_view name, uint32_t tag) const;

  const std::vector<SourceRecord>& records_;
  std::vector<Def> defs_;
  std::vector<uint32_t> first_;    // the first definition of each source
  std::vector<uint32_t> dir_;      // the number of each source's directory
  std::vector<uint32_t> by_name_;  // the definitions sorted by name, then number
  // open addressing: the range of by_name_ of one name, or an empty one,
  // and the high half of the name's hash, compared before the name
  struct Slot {
    uint32_t at = 0;
    uint32_t end = 0;
    uint32_t tag = 0;
  };
  std::vector<Slot> slots_;
};

}  // namespace kelt
