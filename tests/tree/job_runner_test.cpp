// The jobs' children: a failure that ends a job's run ends that child with
// its code, and the runner goes on with the next job in the parent alone.
#include "tree/job_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/failure.h"
#include "base/messages.h"
#include "e2e/harness.h"

namespace kelt::test {
namespace {

TEST(JobRunner, AFailureEndsTheJobWithItsCode) {
  RunResult r = Sandbox().run_child([] {
    JobHooks hooks;
    hooks.run = [](size_t i) {
      std::printf("job %zu\n", i);
      if (i == 1) fail_run(4);
      return 0;
    };
    std::string seen;
    hooks.done = [&](size_t i, JobResult& result) {
      seen += std::to_string(i) + ": " + std::to_string(result.exit_code) + " " + result.out.text();
    };
    Console con;
    for (int jobs : {1, 2}) run_jobs(con, 3, jobs, hooks);
    // only this process gets here: no child returned into the runner
    std::printf("%s", seen.c_str());
  });
  EXPECT_EQ(r.out, "0: 0 job 0\n1: 4 job 1\n2: 0 job 2\n"
                   "0: 0 job 0\n1: 4 job 1\n2: 0 job 2\n");
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
}  // namespace kelt::test
