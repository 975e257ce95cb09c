// The state of a comparison run: its private directory and what it counted.
#pragma once

#include <cstdint>
#include <string>

namespace kelt {

struct DiffTotals {
  int64_t changed = 0;
  int64_t added = 0;
  int64_t removed = 0;
  int64_t same = 0;
  bool differ() const { return changed + added + removed > 0; }
};

// The directory the versions' drawings (and git's old texts) go into, made
// in $TMPDIR and removed with what is in it when the run ends, also by
// SIGINT, SIGTERM or SIGHUP.
class DiffDir {
 public:
  DiffDir();
  ~DiffDir();
  DiffDir(const DiffDir&) = delete;
  DiffDir& operator=(const DiffDir&) = delete;
  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct DiffState {
  DiffDir dir;
  int64_t pairs = 0;     // begun so far: each pair's files are named by its number
  int64_t compared = 0;  // pairs whose versions were both drawn
  int64_t differ = 0;    // of them, those that differ
  DiffTotals totals;
  int exit_code = 0;   // the highest so far
};

// One pair of versions: the files, and the name the older one is shown by.
struct DiffPair {
  std::string before;
  std::string after;
  std::string before_shown;
  // the revision has no such file: the before version has no function
  bool before_absent = false;
};

}  // namespace kelt
