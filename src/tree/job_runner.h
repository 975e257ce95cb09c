// Runs jobs in child processes, up to n at once, and hands their results
// over in the order of the jobs, whatever order they end in. Each job runs
// in a process of its own, forked for it by one of n worker processes, so
// that the forks are made side by side and no job's state touches another.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/messages.h"
#include "tree/capture.h"

namespace kelt {

// One job's outcome: the exit code of its child (255 when a signal ended
// it), the signal (0 when the child ended by itself), what it wrote to
// standard output and standard error, and a line of the runner's own about
// it (why no child could be started), empty when all went normally.
struct JobResult {
  int exit_code = 0;
  int signal = 0;
  Output out;
  Output err;
  std::string note;
};

struct JobHooks {
  // In the child, with its standard output and error caught: job i's work;
  // returns the exit code.
  std::function<int(size_t i)> run;
  // In the parent, for every job in order.
  std::function<void(size_t i, JobResult& result)> done;
  // In the parent, about every tenth of a second while jobs run; may be
  // empty.
  std::function<void()> idle;
};

// Runs jobs 0 to count - 1, up to jobs of them at once; the lines of a
// job that could not be started come from con's texts.
void run_jobs(Console& con, size_t count, int jobs, const JobHooks& hooks);

}  // namespace kelt
