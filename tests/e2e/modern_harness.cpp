/*
 * Runs kelt on a source in a fresh sandbox and compares its console output, exit code and workfile
 * with an expected outcome. Whether that outcome lists records decides which ending is expected,
 * so a case does not state its exit code. The paired run puts one source through this check twice.
 */
#include "e2e/modern_harness.h"

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace kelt::test {

void expect_outcome(const std::string& source, const std::vector<std::string>& args,
                    const Outcome& expected) {
  Sandbox box;
  box.write("prog.c", source);
  RunResult r = box.run_prepared(args, [] {});
  bool open = expected.records.empty();
  // a source left open without -m may get the hint to -m (run_control_test)
  EXPECT_TRUE(r.err.empty() || (open && r.err.ends_with("-m reads modern C and may draw it\n")))
      << r.err;
  std::string console = kStart;
  for (const std::string& line : expected.console) console += line + "\n";
  console += open ? kAbnormal : kGenerated + kNormalEnd;
  EXPECT_EQ(r.out, console);
  EXPECT_EQ(r.exit_code, open ? 4 : 0);
  if (open) {
    EXPECT_FALSE(box.exists("prog.wrk"));
  } else {
    EXPECT_EQ(decode_workfile(box.read("prog.wrk")), expected.records);
  }
}

void run_both(const ModernCase& c) {
  std::vector<std::string> args = {"prog.c", "-w", "-x"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  {
    SCOPED_TRACE(std::string(c.name) + ", without -m");
    expect_outcome(c.source, args, c.classic);
  }
  // Appended only after the classic run, since both runs share this vector.
  args.push_back("-m");
  SCOPED_TRACE(std::string(c.name) + ", with -m");
  expect_outcome(c.source, args, c.modern);
}

}  // namespace kelt::test
