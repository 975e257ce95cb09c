// A failure that ends a run: thrown deep inside a phase, caught where the
// run began, so that the run's files are closed or removed in one place.
#pragma once

namespace kelt {

struct RunFailure {
  int exit_code;
};

[[noreturn]] inline void fail_run(int exit_code) { throw RunFailure{exit_code}; }

}  // namespace kelt
