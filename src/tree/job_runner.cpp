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

#include "base/console_texts.h"
#include "base/exit_codes.h"
#include "base/failure.h"
#include "base/messages.h"
#include "tree/job_channel.h"
#include "tree/stop_signals.h"

namespace kelt {
namespace {

constexpr int kIdleMillis = 100;
// A job's console is kept in memory when it is small and the kept ones
// together stay small; else it stays in its capture files until handed over.
constexpr size_t kHeldEach = 64 * 1024;
constexpr size_t kHeldAll = 16 * 1024 * 1024;
// Jobs may end this far ahead of the one handed over next (per worker), so
// that a long one does not hold up the others.
constexpr size_t kAheadPerWorker = 64;
// Files a job's run opens besides its streams, and a few of the parent's.
constexpr size_t kSpareFiles = 32;
// A job whose process could not be made for want of processes goes to
// another worker; on the last one it is tried this often, after pauses
// growing by this step, before it fails.
constexpr int kForkTries = 3;
constexpr useconds_t kForkPause = 20000;

struct Pair {
  Capture out;
  Capture err;
};

struct Worker {
  pid_t pid = -1;
  int fd = -1;  // the parent's end of the worker's socket
  bool busy = false;
  bool off = false;  // given up for want of processes or files
  size_t job = 0;
};

// A job between its start and its hand-over, in the ring of the window.
struct Slot {
  JobResult result;
  size_t pair = 0;
  bool holds_pair = false;
  bool ended = false;
  bool orphaned = false;  // its worker went away while it ran
  int tries = 0;          // forks that failed for want of processes
};

std::string system_error_line(Console& con, const char* call, int error) {
  char line[256];
  std::snprintf(line, sizeof line, err_text(con, kErrSystem), call, error);
  return line;
}

void wait_for(pid_t pid, int* status) {
  while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

// Workers, each with a socket and two pairs of captures (one for its job, one
// for a job ended ahead with a long console), within the limit of open
// files, raised to its hard limit when that is needed.
size_t worker_count(size_t wanted) {
  struct rlimit lim = {};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return std::min<size_t>(wanted, 16);
  auto room = [](rlim_t files) {
    return files > 2 * kSpareFiles ? (files - 2 * kSpareFiles) / 5 : 1;
  };
  if (lim.rlim_cur != RLIM_INFINITY && room(lim.rlim_cur) < wanted && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
    ::getrlimit(RLIMIT_NOFILE, &lim);
  }
  if (lim.rlim_cur == RLIM_INFINITY) return wanted;
  return std::clamp<size_t>(room(lim.rlim_cur), 1, wanted);
}

class Runner {
 public:
  Runner(Console& con, size_t count, int jobs, const JobHooks& hooks)
      : con_(con), count_(count), hooks_(hooks) {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    // a worker waits for its job's process: SIGCHLD must not be ignored
    ::sigaction(SIGCHLD, &dfl, &caller_chld_);
    watch_stop_signals();
    size_t workers = worker_count(std::min(static_cast<size_t>(std::max(jobs, 1)), count));
    // one worker hands each job over before it starts the next
    size_t wanted = workers == 1 ? 1 : 2 * workers;
    for (size_t i = 0; i < wanted; ++i) {
      Pair p;
      if (!p.out.ok() || !p.err.ok()) {
        pair_error_ = p.out.ok() ? p.err.error() : p.out.error();
        break;
      }
      pairs_.push_back(std::move(p));
      free_.push_back(i);
    }
    workers_.resize(std::max<size_t>(1, std::min(workers, pairs_.size())));
    slots_.resize(kAheadPerWorker * workers_.size());
  }
  ~Runner() {
    for (Worker& w : workers_) stop(w);
    ::sigaction(SIGCHLD, &caller_chld_, nullptr);
  }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Ends early on a stop signal, which the workers were given too.
  void run() {
    while (head_ < count_ && stop_signal() == 0) {
      for (Worker& w : workers_) assign(w);
      wait_for_reports();
      hand_over();
      if (hooks_.idle) hooks_.idle();
    }
  }

 private:
  Console& con_;
  size_t count_;
  const JobHooks& hooks_;
  std::vector<Pair> pairs_;
  std::vector<size_t> free_;  // pairs no job holds
  int pair_error_ = 0;        // why fewer pairs than wanted were made
  size_t pairs_given_up_ = 0;  // of orphaned jobs, with no new one in their place
  std::vector<Slot> slots_;
  std::vector<Worker> workers_;
  std::vector<size_t> again_;  // jobs to start again on another worker
  size_t next_ = 0;            // the next job to start
  size_t head_ = 0;            // the next job to hand over
  size_t held_ = 0;            // bytes of console kept in memory
  struct sigaction caller_chld_ = {};

  Slot& slot_of(size_t job) { return slots_[job % slots_.size()]; }

  // The job's console into memory when it is small enough, its captures
  // then free for the next job.
  void settle(Slot& s) {
    const Pair& p = pairs_[s.pair];
    size_t size = p.out.size() + p.err.size();
    if (p.out.size() > kHeldEach || p.err.size() > kHeldEach || held_ + size > kHeldAll) {
      s.result.out.refer(&p.out);
      s.result.err.refer(&p.err);
      return;
    }
    s.result.out.hold(p.out.text());
    s.result.err.hold(p.err.text());
    held_ += size;
    release(s);
  }

  // A pair is emptied for the next job; that of an orphaned job, which may
  // still write into it, is given up for a new one.
  void release(Slot& s) {
    if (!s.holds_pair) return;
    s.holds_pair = false;
    if (s.orphaned) {
      s.orphaned = false;
      Pair p;
      if (!p.out.ok() || !p.err.ok()) {  // one pair fewer
        pair_error_ = p.out.ok() ? p.err.error() : p.out.error();
        ++pairs_given_up_;
        return;
      }
      pairs_[s.pair] = std::move(p);
    }
    pairs_[s.pair].out.clear();
    pairs_[s.pair].err.clear();
    free_.push_back(s.pair);
  }

  void end_job(size_t job, int exit_code, int signal, std::string note) {
    Slot& s = slot_of(job);
    s.result.exit_code = exit_code;
    s.result.signal = signal;
    s.result.note = std::move(note);
    s.ended = true;
    if (s.holds_pair) settle(s);
  }

  void take_report(Worker& w, const Report& r) {
    if (r.fork_error != 0 && start_again(w, r.job, r.fork_error)) return;
    if (r.fork_error != 0) {
      end_job(r.job, kExitFatal, 0, system_error_line(con_, "fork", r.fork_error));
    } else if (WIFSIGNALED(r.status)) {
      end_job(r.job, kExitFatal, WTERMSIG(r.status), "");
    } else {
      end_job(r.job, WEXITSTATUS(r.status), 0, "");
    }
  }

  // A job that found no process on its worker for want of processes or
  // memory starts again: on another worker, the worker given up, while
  // others run; else on this one after a pause, a few times. false when it
  // fails.
  bool start_again(Worker& w, size_t job, int error) {
    Slot& s = slot_of(job);
    if (may_do_without(w, error)) {
      stop(w);
      w.off = true;
    } else if (!is_shortage(error) || ++s.tries >= kForkTries) {
      return false;
    } else {
      ::usleep(kForkPause * static_cast<useconds_t>(s.tries));
    }
    release(s);
    again_.push_back(job);
    return true;
  }

  static bool is_shortage(int error) {
    return error == EAGAIN || error == EMFILE || error == ENFILE || error == ENOMEM;
  }

  // Whether the run can go on without the worker: it lacks processes or
  // files, and another worker runs.
  bool may_do_without(const Worker& w, int error) const {
    if (!is_shortage(error)) return false;
    for (const Worker& other : workers_)
      if (&other != &w && other.fd >= 0) return true;
    return false;
  }

  // The worker runs each job in a process of its own, with the captures it
  // was sent as its standard output and error, and reports how it ended.
  [[noreturn]] void work(int fd) {
    // none of the runner's files but the socket: the captures come with the jobs
    if (fd > STDERR_FILENO + 1) ::close_range(STDERR_FILENO + 1, static_cast<unsigned>(fd) - 1, 0);
    ::close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);
    JobOrder c;
    int captures[2];
    pid_t self = ::getpid();
    while (receive_command(fd, c, captures)) {
      Report r = {c.job, 0, 0};
      pid_t pid = ::fork();
      if (pid == 0) run_job(c, captures, self);
      if (pid < 0) r.fork_error = errno;
      ::close(captures[0]);
      ::close(captures[1]);
      if (pid > 0) {
        pass_signals_to(pid);
        wait_for(pid, &r.status);
        stop_passing_to(pid);
      }
      end_if_stopped();
      if (!send_report(fd, r)) break;
    }
    ::_exit(0);
  }

  // The job sees none of the runner's files: its run has all it may open.
  [[noreturn]] void run_job(const JobOrder& c, const int captures[2], pid_t worker) {
    stop_signals_in_child(worker);
    ::sigaction(SIGCHLD, &caller_chld_, nullptr);
    ::dup2(captures[0], STDOUT_FILENO);
    ::dup2(captures[1], STDERR_FILENO);
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    int code = run_caught(c.job);
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code & 0xFF);
  }

  // A failure that ends the job's run ends its process with its code: it
  // must not unwind into the worker's loop.
  int run_caught(size_t job) {
    try {
      return hooks_.run(job);
    } catch (const RunFailure& failure) {
      return failure.exit_code;
    }
  }

  // The call that failed when no worker could be started (errno set), or
  // null.
  const char* start(Worker& w) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return "socketpair";
    // what the parent printed must not be printed again by a child
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t parent = ::getpid();
    w.pid = ::fork();
    if (w.pid == 0) {
      stop_signals_in_child(parent);
      ::close(ends[0]);
      work(ends[1]);
    }
    int error = errno;
    ::close(ends[1]);
    if (w.pid < 0) {
      ::close(ends[0]);
      errno = error;
      return "fork";
    }
    pass_signals_to(w.pid);
    w.fd = ends[0];
    return nullptr;
  }

  void stop(Worker& w) {
    if (w.fd < 0) return;
    ::close(w.fd);
    w.fd = -1;
    wait_for(w.pid, nullptr);
    stop_passing_to(w.pid);
  }

  // Starts the worker; when that fails, the run goes on without it if it can,
  // else the next job fails with the call that failed. false when no job
  // goes to the worker now.
  bool start_or_do_without(Worker& w) {
    const char* failed = start(w);
    if (failed == nullptr) return true;
    if (may_do_without(w, errno)) w.off = true;
    else end_job(take_job(), kExitFatal, 0, system_error_line(con_, failed, errno));
    return false;
  }

  bool job_waiting() const {
    return !again_.empty() || (next_ < count_ && next_ < head_ + slots_.size());
  }

  size_t take_job() {
    if (again_.empty()) return next_++;
    size_t job = again_.back();
    again_.pop_back();
    return job;
  }

  void assign(Worker& w) {
    if (w.off || w.busy || !job_waiting()) return;
    if (pairs_given_up_ == pairs_.size()) {  // no job can be run: each says why
      end_job(take_job(), kExitFatal, 0, system_error_line(con_, "tmpfile", pair_error_));
      return;
    }
    if (free_.empty()) return;
    if (w.fd < 0 && !start_or_do_without(w)) return;
    size_t job = take_job();
    Slot& s = slot_of(job);
    s.ended = false;
    s.pair = free_.back();
    s.holds_pair = true;
    free_.pop_back();
    w.busy = true;
    w.job = job;
    const Pair& p = pairs_[s.pair];
    if (!send_command(w.fd, {job}, p.out.fd(), p.err.fd())) lost(w);
  }

  // A worker that went away: its job failed, and may still be writing into
  // its captures; the next job gets a new worker.
  void lost(Worker& w) {
    int status = 0;
    ::close(w.fd);
    w.fd = -1;
    wait_for(w.pid, &status);
    stop_passing_to(w.pid);
    int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (w.busy) {
      slot_of(w.job).orphaned = true;
      end_job(w.job, kExitFatal, signal, signal != 0 ? "" : text(Text::kWorkerGone));
    }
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
      if (!receive_report(fds[i].fd, r)) {
        lost(*of[i]);
        continue;
      }
      of[i]->busy = false;
      take_report(*of[i], r);
    }
  }

  void hand_over() {
    for (; head_ < next_ && slot_of(head_).ended; ++head_) {
      Slot& s = slot_of(head_);
      hooks_.done(head_, s.result);
      held_ -= s.result.out.held() + s.result.err.held();
      s.result = JobResult{};
      s.tries = 0;
      release(s);
    }
  }
};

}  // namespace

void run_jobs(Console& con, size_t count, int jobs, const JobHooks& hooks) {
  if (count == 0) return;
  Runner runner(con, count, jobs, hooks);
  runner.run();
}

}  // namespace kelt
