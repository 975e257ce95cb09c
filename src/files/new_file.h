// A file that replaces the one of its name only when it is complete: it is
// written under a temporary name beside it (<name>.kelt-new), created
// exclusively and without following a link, and renamed into place at the
// end. A run that stops half-way leaves the old file whole; a link planted
// at either name is replaced, never written through.
#pragma once

#include <sys/types.h>

#include <string>

namespace kelt {

inline constexpr const char* kNewSuffix = ".kelt-new";

class NewFile {
 public:
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  // At any way out, a file that was not put in place is removed.
  ~NewFile() { discard(); }

  // Creates the temporary file of name and holds it (flock) until it is
  // renamed: one of a run that is gone, or anything else of that name, is
  // removed first; while another run holds it, this one waits. The handle,
  // or -1 with errno set.
  int create(const std::string& name, mode_t mode);
  int handle() const { return handle_; }
  // A name that opens the file while it is written, however long its path.
  const std::string& open_name() const { return open_name_; }
  // Renames the file into place and closes it; false, with errno set, when
  // the rename fails (the file is removed then).
  bool commit();
  // Closes and removes the file.
  void discard();

 private:
  // The names are prefix + leaf, relative to the directory at (or the
  // working directory, AT_FDCWD).
  bool create_in_dir(int at, const std::string& prefix, mode_t mode);
  void close_file();
  std::string dir_name_;  // the directory of both names
  bool long_path_ = false;  // too long a path to name them by
  std::string leaf_;
  std::string temp_leaf_;
  std::string open_name_;
  int handle_ = -1;
};

// The temporary name of a file's last component: the name and the suffix,
// or, where that is longer than a name may be, its start and a hash of it.
std::string new_file_leaf(const std::string& leaf);

}  // namespace kelt
