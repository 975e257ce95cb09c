#include "tree/stop_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>

namespace kelt {
namespace {

// ORDER STOP: the signals a run passes on and ends by.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// As many children as the most workers a run has (-j999), and the private
// directories one process holds at once.
constexpr size_t kMaxChildren = 1000;
constexpr size_t kMaxDirs = 4;
constexpr size_t kDirNameSize = 4096;

// Read by the handler, so plain arrays of the process, as a handler can
// reach nothing else, written before they are used: a child's slot is set
// before it is counted, a directory's name before it is marked used.
volatile pid_t children[kMaxChildren];
char dir_names[kMaxDirs][kDirNameSize];
volatile sig_atomic_t dir_used[kMaxDirs];
volatile sig_atomic_t caught = 0;

bool has_children() {
  for (pid_t c : children)
    if (c > 0) return true;
  return false;
}

// Ends the process by the signal as if it had not been caught.
[[noreturn]] void end_by(int sig) {
  for (size_t i = 0; i < kMaxDirs; ++i)
    if (dir_used[i]) remove_dir_files(dir_names[i]);
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

void on_stop(int sig) {
  if (caught == 0) caught = sig;
  for (pid_t c : children)
    if (c > 0) ::kill(c, sig);
  // a process with children ends when its code has waited for them
  if (!has_children()) end_by(sig);
}

// The entries of an open directory in pieces, by the system call itself:
// readdir may allocate, which a signal handler must not.
struct LinuxDirent {
  uint64_t ino;
  int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

// Removes the files of the open directory and, down to depth more levels,
// its subdirectories with theirs; from the start again while a pass removed
// something, since a listing that names are taken from as it is read may
// skip some.
void remove_files_in(int fd, int depth) {
  alignas(LinuxDirent) char buf[4096];
  for (bool removed = true; removed && ::lseek(fd, 0, SEEK_SET) == 0;) {
    removed = false;
    for (long n; (n = ::syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0;) {
      for (long at = 0; at < n;) {
        const LinuxDirent* d = reinterpret_cast<const LinuxDirent*>(buf + at);
        at += d->reclen;
        if (d->type != DT_DIR) {
          removed |= ::unlinkat(fd, d->name, 0) == 0;
          continue;
        }
        bool dot = d->name[0] == '.' && (d->name[1] == '\0' || (d->name[1] == '.' && d->name[2] == '\0'));
        int sub = dot || depth == 0 ? -1 : ::openat(fd, d->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        remove_files_in(sub, depth - 1);
        ::close(sub);
        removed |= ::unlinkat(fd, d->name, AT_REMOVEDIR) == 0;
      }
    }
  }
}

// Whether the handler is in place: the process's own record of it says so.
bool watching() {
  struct sigaction now = {};
  return ::sigaction(kStopSignals[0], nullptr, &now) == 0 && now.sa_handler == on_stop;
}

}  // namespace

void watch_stop_signals() {
  if (watching()) return;
  struct sigaction act = {};
  act.sa_handler = on_stop;
  sigemptyset(&act.sa_mask);
  for (int sig : kStopSignals) sigaddset(&act.sa_mask, sig);
  for (int sig : kStopSignals) ::sigaction(sig, &act, nullptr);
}

void stop_signals_in_child(pid_t parent) {
  for (volatile pid_t& c : children) c = 0;
  for (volatile sig_atomic_t& used : dir_used) used = 0;
  caught = 0;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // a parent that went before the call above sends nothing
  if (::getppid() != parent) end_by(SIGTERM);
}

void pass_signals_to(pid_t child) {
  for (volatile pid_t& c : children) {
    if (c > 0) continue;
    c = child;
    return;
  }
}

void stop_passing_to(pid_t child) {
  for (volatile pid_t& c : children)
    if (c == child) c = 0;
}

void remove_on_stop(const char* dir) {
  for (size_t i = 0; i < kMaxDirs; ++i) {
    if (dir_used[i] || std::strlen(dir) >= kDirNameSize) continue;
    std::strcpy(dir_names[i], dir);
    dir_used[i] = 1;
    return;
  }
}

void keep_on_stop(const char* dir) {
  for (size_t i = 0; i < kMaxDirs; ++i)
    if (dir_used[i] && std::strcmp(dir_names[i], dir) == 0) dir_used[i] = 0;
}

int stop_signal() { return caught; }

void end_if_stopped() {
  if (caught != 0) end_by(caught);
}

void remove_dir_files(const char* dir) {
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // one that cannot be opened (no descriptor left) goes when it is empty
  if (fd >= 0) {
    remove_files_in(fd, 1);
    ::close(fd);
  }
  ::rmdir(dir);
}

}  // namespace kelt
