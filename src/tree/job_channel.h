// The socket between the runner and one of its workers: commands go down
// with the two capture files of the job (passed as descriptors, so that a
// capture made after the worker started serves it too), reports come up.
#pragma once

#include <cstdint>

namespace kelt {

// parent to worker: run this job
struct JobOrder {
  uint64_t job;
};

// worker to parent: how the job's process ended, or the errno of a fork
// that failed
struct Report {
  uint64_t job;
  int32_t status;
  int32_t fork_error;
};

// Sends the command with the descriptors out and err; false when the
// worker is gone.
bool send_command(int socket, const JobOrder& c, int out, int err);
// Waits for the next command and its two descriptors; false when the
// parent closed the socket or sent no descriptors.
bool receive_command(int socket, JobOrder& c, int fds[2]);

bool send_report(int socket, const Report& r);
// Reads a whole report; false when the worker is gone.
bool receive_report(int socket, Report& r);

}  // namespace kelt
