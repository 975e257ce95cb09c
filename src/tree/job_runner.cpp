#include "tree/job_runner.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include "run/messages.h"

namespace kelt {
namespace {

constexpr int kIdleMillis = 100;

// parent to worker: run this job with these captures
struct Command {
  uint64_t job;
  uint64_t slot;
};

// worker to parent: how the job's process ended, or the errno of a fork
// that failed
struct Report {
  uint64_t job;
  int32_t status;
  int32_t fork_error;
};

struct Worker {
  pid_t pid = -1;
  int fd = -1;  // the parent's end of the worker's socket
  bool busy = false;
  size_t job = 0;
};

// A job between its start and its hand-over, in the ring of the window.
struct Slot {
  JobResult result;
  bool ended = false;
};

// Every job of the window holds two open files; the window stays well
// inside the limit of open files.
size_t window_for(int jobs) {
  struct rlimit lim = {};
  size_t files = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
    files = static_cast<size_t>(lim.rlim_cur);
  size_t budget = files > 96 ? (files - 64) / 2 : 16;
  return std::clamp<size_t>(4 * static_cast<size_t>(jobs), 1, budget);
}

std::string system_error_line(const char* call, int error) {
  char line[256];
  std::snprintf(line, sizeof line, err_text(kErrSystem), call, error);
  return line;
}

bool read_whole(int fd, void* to, size_t size) {
  for (char* p = static_cast<char*>(to); size > 0;) {
    ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

class Runner {
 public:
  Runner(size_t count, int jobs, const JobHooks& hooks)
      : count_(count), hooks_(hooks), slots_(window_for(jobs)) {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    // a worker waits for its job's process: SIGCHLD must not be ignored
    ::sigaction(SIGCHLD, &dfl, &caller_chld_);
    size_t n = std::min({static_cast<size_t>(std::max(jobs, 1)), slots_.size(), count});
    workers_.resize(n);
  }
  ~Runner() {
    for (Worker& w : workers_) stop(w);
    ::sigaction(SIGCHLD, &caller_chld_, nullptr);
  }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  void run() {
    while (head_ < count_) {
      for (Worker& w : workers_) assign(w);
      wait_for_reports();
      hand_over();
      if (hooks_.idle) hooks_.idle();
    }
  }

 private:
  size_t count_;
  const JobHooks& hooks_;
  std::vector<Slot> slots_;
  std::vector<Worker> workers_;
  size_t next_ = 0;  // the next job to start
  size_t head_ = 0;  // the next job to hand over
  struct sigaction caller_chld_ = {};

  Slot& slot_of(size_t job) { return slots_[job % slots_.size()]; }

  void end_job(size_t job, int exit_code, int signal, std::string note) {
    Slot& s = slot_of(job);
    s.result.exit_code = exit_code;
    s.result.signal = signal;
    s.result.note = std::move(note);
    s.ended = true;
  }

  void take_report(const Report& r) {
    if (r.fork_error != 0)
      end_job(r.job, kExitJobFailed, 0, system_error_line("fork", r.fork_error));
    else if (WIFSIGNALED(r.status))
      end_job(r.job, kExitJobFailed, WTERMSIG(r.status), "");
    else
      end_job(r.job, WEXITSTATUS(r.status), 0, "");
  }

  // The worker runs the job in a process of its own, with the slot's
  // captures as its standard output and error, and reports how it ended.
  [[noreturn]] void work(int fd) {
    for (Worker& w : workers_)
      if (w.fd >= 0) ::close(w.fd);
    Command c;
    while (read_whole(fd, &c, sizeof c)) {
      Report r = {c.job, 0, 0};
      pid_t pid = ::fork();
      if (pid == 0) run_job(c);
      if (pid < 0) r.fork_error = errno;
      while (pid > 0 && ::waitpid(pid, &r.status, 0) < 0 && errno == EINTR) {
      }
      if (::write(fd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) break;
    }
    ::_exit(0);
  }

  [[noreturn]] void run_job(const Command& c) {
    ::sigaction(SIGCHLD, &caller_chld_, nullptr);
    JobResult& r = slots_[c.slot].result;
    ::dup2(r.out.fd(), STDOUT_FILENO);
    ::dup2(r.err.fd(), STDERR_FILENO);
    int code = hooks_.run(c.job);
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code & 0xFF);
  }

  // false with errno set when no worker could be started
  bool start(Worker& w) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
    // what the parent printed must not be printed again by a child
    std::fflush(stdout);
    std::fflush(stderr);
    w.pid = ::fork();
    if (w.pid == 0) {
      ::close(ends[0]);
      work(ends[1]);
    }
    int error = errno;
    ::close(ends[1]);
    if (w.pid < 0) {
      ::close(ends[0]);
      errno = error;
      return false;
    }
    w.fd = ends[0];
    return true;
  }

  void stop(Worker& w) {
    if (w.fd < 0) return;
    ::close(w.fd);
    w.fd = -1;
    while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

  bool captures_ready(size_t job) {
    const JobResult& r = slot_of(job).result;
    if (r.out.ok() && r.err.ok()) return true;
    end_job(job, kExitJobFailed, 0, system_error_line("tmpfile", r.out.ok() ? r.err.error() : r.out.error()));
    return false;
  }

  void assign(Worker& w) {
    if (w.busy || next_ >= count_ || next_ >= head_ + slots_.size()) return;
    size_t job = next_++;
    slot_of(job).ended = false;
    if (!captures_ready(job)) return;
    if (w.fd < 0 && !start(w)) {
      end_job(job, kExitJobFailed, 0, system_error_line("fork", errno));
      return;
    }
    Command c = {job, job % slots_.size()};
    w.busy = true;
    w.job = job;
    if (::write(w.fd, &c, sizeof c) != static_cast<ssize_t>(sizeof c)) lost(w);
  }

  // A worker that went away: its job failed, and the next job gets a new one.
  void lost(Worker& w) {
    int status = 0;
    ::close(w.fd);
    w.fd = -1;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (w.busy) end_job(w.job, kExitJobFailed, signal, signal != 0 ? "" : "worker lost");
    w.busy = false;
  }

  void wait_for_reports() {
    std::vector<pollfd> fds;
    std::vector<Worker*> of;
    for (Worker& w : workers_) {
      if (!w.busy) continue;
      fds.push_back({w.fd, POLLIN, 0});
      of.push_back(&w);
    }
    if (fds.empty()) return;
    int timeout = hooks_.idle ? kIdleMillis : -1;
    if (::poll(fds.data(), fds.size(), timeout) <= 0) return;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Report r;
      if (!read_whole(fds[i].fd, &r, sizeof r)) {
        lost(*of[i]);
        continue;
      }
      of[i]->busy = false;
      take_report(r);
    }
  }

  void hand_over() {
    for (; head_ < next_ && slot_of(head_).ended; ++head_) {
      JobResult& r = slot_of(head_).result;
      hooks_.done(head_, r);
      r.out.clear();
      r.err.clear();
      r.note.clear();
      r.signal = 0;
      r.exit_code = 0;
    }
  }
};

}  // namespace

void run_jobs(size_t count, int jobs, const JobHooks& hooks) {
  if (count == 0) return;
  Runner runner(count, jobs, hooks);
  runner.run();
}

}  // namespace kelt
