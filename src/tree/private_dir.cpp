/*
 * Gives a run a scratch directory whose owner can be recognised later by two signs: the process
 * number in its name and a lock on a file inside. make_private_dir sets up both and records the
 * directory in TreeState, where remove_private_dir finds it again. remove_dead_private_dirs scans
 * the temporary directory and clears a leftover only when both signs say that its run is gone.
 */
#include "tree/private_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "files/run_files.h"
#include "tree/stop_signals.h"

namespace kelt {
namespace {

constexpr std::string_view kPrefix = "kelt-records-";
constexpr const char* kLock = "/lock";
constexpr size_t kUniquePart = 6;  // the XXXXXX of mkdtemp

// The pid in a name that kelt gives a private directory, 0 for any other
// name.
pid_t pid_in(std::string_view name) {
  if (!name.starts_with(kPrefix)) return 0;
  std::string_view rest = name.substr(kPrefix.size());
  size_t dash = rest.find('-');
  // At most nine digits, so that the number fits a pid_t. From kelt-records-4711-aB3xYz, rest is
  // "4711-aB3xYz" and dash is 4; 11 - 4 - 1 gives the six characters needed, so the pid is 4711.
  if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != kUniquePart ||
      rest.find_first_not_of("0123456789") != dash || dash > 9)
    return 0;
  return static_cast<pid_t>(std::atol(std::string(rest.substr(0, dash)).c_str()));
}

// The directory's lock, held by this process; -1 when it is missing or
// another process holds it.
int take_lock(const std::string& dir) {
  int fd = ::open((dir + kLock).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  ::close(fd);
  return -1;
}

bool is_dead_run(const std::string& temp, const char* name) {
  pid_t pid = pid_in(name);
  struct stat st;
  // Only ESRCH proves the process gone; EPERM means that it lives under another user. lstat keeps
  // a symbolic link from passing as a directory.
  return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH &&
         ::lstat((temp + '/' + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::geteuid();
}

}  // namespace

std::string make_private_dir(TreeState& st, const char*& failed) {
  std::string dir = temp_directory() + '/' + std::string(kPrefix) + std::to_string(::getpid()) +
                    '-' + std::string(kUniquePart, 'X');
  failed = "mkdtemp";
  if (::mkdtemp(dir.data()) == nullptr) return "";
  failed = "open";
  int lock =
      ::open((dir + kLock).c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock >= 0) failed = "flock";
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    // Closing and removing may change errno, which must still tell why the call named in failed
    // went wrong.
    int error = errno;
    if (lock >= 0) ::close(lock);
    remove_dir_files(dir.c_str());
    errno = error;
    return "";
  }
  st.held.push_back({dir, lock});
  watch_stop_signals();
  remove_on_stop(dir.c_str());
  return dir;
}

void remove_private_dir(TreeState& st, const std::string& dir) {
  for (auto it = st.held.begin(); it != st.held.end(); ++it) {
    if (it->dir != dir) continue;
    keep_on_stop(dir.c_str());
    remove_dir_files(dir.c_str());
    ::close(it->lock);
    st.held.erase(it);
    return;
  }
}

void remove_dead_private_dirs() {
  std::string temp = temp_directory();
  DIR* d = ::opendir(temp.c_str());
  if (d == nullptr) return;
  while (const dirent* entry = ::readdir(d)) {
    if (!is_dead_run(temp, entry->d_name)) continue;
    std::string dir = temp + '/' + entry->d_name;
    int lock = take_lock(dir);
    // A forked child can outlive the process named in the directory and still hold the lock.
    if (lock < 0) continue;
    remove_dir_files(dir.c_str());
    ::close(lock);
  }
  ::closedir(d);
}

}  // namespace kelt
