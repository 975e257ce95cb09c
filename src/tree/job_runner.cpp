#include "tree/job_runner.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <deque>
#include <utility>

#include "run/messages.h"

namespace kelt {
namespace {

constexpr long kIdleNanos = 100'000'000;

struct Job {
  size_t index = 0;
  bool running = false;
  pid_t pid = -1;
  JobResult result;
};

// While jobs run, SIGCHLD is blocked and at its default action, so that the
// runner can wait for it with a timeout and no handler; the children get
// back what the caller had.
class ChildSignal {
 public:
  ChildSignal() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &set_, &old_mask_);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &dfl, &old_action_);
  }
  ~ChildSignal() { restore(); }
  ChildSignal(const ChildSignal&) = delete;
  ChildSignal& operator=(const ChildSignal&) = delete;

  void restore() const {
    ::sigaction(SIGCHLD, &old_action_, nullptr);
    ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  // Until a child ends, or a tenth of a second when timed.
  void wait(bool timed) const {
    timespec tenth = {0, kIdleNanos};
    ::sigtimedwait(&set_, nullptr, timed ? &tenth : nullptr);
  }

 private:
  sigset_t set_;
  sigset_t old_mask_;
  struct sigaction old_action_;
};

// Every job waiting for its turn to be handed over holds two open files;
// the window of them stays well inside the limit of open files.
size_t window_for(int jobs) {
  struct rlimit lim = {};
  size_t files = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
    files = static_cast<size_t>(lim.rlim_cur);
  size_t budget = files > 96 ? (files - 64) / 2 : 16;
  return std::clamp<size_t>(4 * static_cast<size_t>(jobs), 1, budget);
}

void fail(JobResult& result, const char* call) {
  char line[256];
  std::snprintf(line, sizeof line, err_text(kErrSystem), call, errno);
  result.exit_code = kExitJobFailed;
  result.note = line;
}

[[noreturn]] void run_child(Job& job, const JobHooks& hooks, const ChildSignal& sig) {
  sig.restore();
  ::dup2(job.result.out.fd(), STDOUT_FILENO);
  ::dup2(job.result.err.fd(), STDERR_FILENO);
  int code = hooks.run(job.index);
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(code & 0xFF);
}

// false when the child cannot be started now but others run: try later
bool start(Job& job, const JobHooks& hooks, const ChildSignal& sig, bool others_run) {
  if (!job.result.out.ok() || !job.result.err.ok()) {
    fail(job.result, "tmpfile");
    return true;
  }
  // what the parent printed must not be printed again by the child
  std::fflush(stdout);
  std::fflush(stderr);
  job.pid = ::fork();
  if (job.pid == 0) run_child(job, hooks, sig);
  if (job.pid > 0) job.running = true;
  else if (others_run) return false;
  else fail(job.result, "fork");
  return true;
}

void take_status(JobResult& result, int status) {
  if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.exit_code = kExitJobFailed;
  } else {
    result.exit_code = WEXITSTATUS(status);
  }
}

// Collects the children that ended; returns how many.
size_t reap(std::deque<Job>& pending) {
  size_t ended = 0;
  for (Job& job : pending) {
    if (!job.running) continue;
    int status = 0;
    pid_t got = ::waitpid(job.pid, &status, WNOHANG);
    if (got == 0 || (got < 0 && errno == EINTR)) continue;
    job.running = false;
    ++ended;
    if (got < 0) fail(job.result, "waitpid");
    else take_status(job.result, status);
  }
  return ended;
}

}  // namespace

Capture::Capture() : file_(std::tmpfile()) {}

Capture::~Capture() {
  if (file_ != nullptr) std::fclose(file_);
}

Capture::Capture(Capture&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}

Capture& Capture::operator=(Capture&& other) noexcept {
  std::swap(file_, other.file_);
  return *this;
}

int Capture::fd() const { return ::fileno(file_); }

bool Capture::empty() const {
  struct stat st;
  return file_ == nullptr || ::fstat(fd(), &st) != 0 || st.st_size == 0;
}

void Capture::copy_to(FILE* out) const {
  if (file_ == nullptr) return;
  std::rewind(file_);
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) std::fwrite(buf, 1, n, out);
}

std::string Capture::text() const {
  std::string all;
  if (file_ == nullptr) return all;
  std::rewind(file_);
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) all.append(buf, n);
  return all;
}

void run_jobs(size_t count, int jobs, const JobHooks& hooks) {
  ChildSignal sig;
  size_t window = window_for(jobs);
  size_t at_once = std::min(static_cast<size_t>(std::max(jobs, 1)), window);
  std::deque<Job> pending;  // in job order: running, or ended and not yet handed over
  size_t next = 0;
  size_t running = 0;
  while (next < count || !pending.empty()) {
    while (next < count && running < at_once && pending.size() < window) {
      Job job;
      job.index = next;
      if (!start(job, hooks, sig, running > 0)) break;
      running += job.running ? 1 : 0;
      pending.push_back(std::move(job));
      ++next;
    }
    size_t ended = reap(pending);
    running -= ended;
    for (; !pending.empty() && !pending.front().running; pending.pop_front())
      hooks.done(pending.front().index, pending.front().result);
    if (hooks.idle) hooks.idle();
    if (ended == 0 && !pending.empty()) sig.wait(static_cast<bool>(hooks.idle));
  }
}

}  // namespace kelt
