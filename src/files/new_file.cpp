#include "files/new_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/run_files.h"

namespace kelt {
namespace {

// A name that other programs keep taking is given up after this many tries.
constexpr int kTries = 100;
constexpr size_t kNameMax = NAME_MAX;

bool lock(int handle, int how) {
  while (::flock(handle, how) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether the name in dir still leads to the open file.
bool still_named(int handle, int dir, const std::string& leaf) {
  struct stat held;
  struct stat named;
  return ::fstat(handle, &held) == 0 &&
         ::fstatat(dir, leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Something stands at the temporary name: the file of a run that holds it
// (waited for), or one that no run holds, a link or any other file
// (removed). false when the name cannot be cleared.
bool clear_name(int dir, const std::string& leaf) {
  int other = ::openat(dir, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (other < 0) return errno == ENOENT || ::unlinkat(dir, leaf.c_str(), 0) == 0 || errno == ENOENT;
  bool held = ::flock(other, LOCK_EX | LOCK_NB) != 0;
  if (held) lock(other, LOCK_EX);
  bool cleared = held || !still_named(other, dir, leaf) ||
                 ::unlinkat(dir, leaf.c_str(), 0) == 0 || errno == ENOENT;
  ::close(other);
  return cleared;
}

// The directory of a file: its path, or, for a path too long to name a
// file in it, a handle to it; where no descriptor is left for that (a run
// that ends at a failure), its path still.
struct DirHandle {
  int fd = -1;
  std::string path;
  DirHandle(const std::string& dir, bool long_path) {
    if (long_path) fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && (!long_path || errno == EMFILE)) path = dir + '/';
  }
  ~DirHandle() {
    if (fd >= 0) ::close(fd);
  }
  bool ok() const { return fd >= 0 || !path.empty(); }
  int at() const { return fd >= 0 ? fd : AT_FDCWD; }
  std::string name(const std::string& leaf) const { return path + leaf; }
};

}  // namespace

std::string new_file_leaf(const std::string& leaf) {
  size_t suffix = std::strlen(kNewSuffix);
  if (leaf.size() + suffix <= kNameMax) return leaf + kNewSuffix;
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : leaf) h = (h ^ c) * 1099511628211ull;
  char hash[18];
  std::snprintf(hash, sizeof hash, "-%016llx", static_cast<unsigned long long>(h));
  return leaf.substr(0, kNameMax - suffix - 17) + hash + kNewSuffix;
}

int NewFile::create(const std::string& name, mode_t mode) {
  discard();
  if (name.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;  // a name that no program could open
    return -1;
  }
  size_t slash = name.rfind('/');
  dir_name_ = directory_of(name);
  leaf_ = slash == std::string::npos ? name : name.substr(slash + 1);
  temp_leaf_ = new_file_leaf(leaf_);
  // the directory is held only while the names in it are used, which the
  // descriptors of the run can spare
  long_path_ = dir_name_.size() + temp_leaf_.size() + 2 > PATH_MAX;
  DirHandle dir(dir_name_, long_path_);
  if (dir.ok() && create_in_dir(dir.at(), dir.path, mode)) return handle_;
  return -1;
}

bool NewFile::create_in_dir(int at, const std::string& prefix, mode_t mode) {
  std::string temp = prefix + temp_leaf_;
  // a directory of the name would only fail the rename at the end
  struct stat st;
  if (::fstatat(at, (prefix + leaf_).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  for (int tries = 0; tries < kTries; ++tries) {
    int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int handle = ::openat(at, temp.c_str(), flags, mode);
    if (handle < 0) {
      if (errno != EEXIST || !clear_name(at, temp)) return false;
      continue;
    }
    // a run that found it before the lock may have removed it meanwhile
    if (lock(handle, LOCK_EX) && still_named(handle, at, temp)) {
      handle_ = handle;
      open_name_ = "/proc/self/fd/" + std::to_string(handle);
      return true;
    }
    ::close(handle);
  }
  errno = EEXIST;
  return false;
}

// Renamed while still held, so that no run takes it for one left behind.
bool NewFile::commit() {
  DirHandle dir(dir_name_, long_path_);
  std::string temp = dir.name(temp_leaf_);
  bool ok = dir.ok() && ::renameat(dir.at(), temp.c_str(), dir.at(), dir.name(leaf_).c_str()) == 0;
  int error = errno;
  if (!ok && dir.ok()) ::unlinkat(dir.at(), temp.c_str(), 0);
  close_file();
  errno = error;
  return ok;
}

void NewFile::discard() {
  if (handle_ < 0) return;
  DirHandle dir(dir_name_, long_path_);
  if (dir.ok()) ::unlinkat(dir.at(), dir.name(temp_leaf_).c_str(), 0);
  close_file();
}

void NewFile::close_file() {
  ::close(handle_);
  handle_ = -1;
  open_name_.clear();
}

}  // namespace kelt
