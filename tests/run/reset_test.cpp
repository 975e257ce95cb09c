// Commands in one process, as the fuzz target runs them, with nothing in
// between: each must give what a process of its own gives, whatever the run
// before it did and whatever handle number its workfile gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "run/command.h"

namespace kelt::test {
namespace {

int run_in_process(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int code = run_command(static_cast<int>(args.size()), argv.data());
  std::fflush(stdout);
  return code;
}

TEST(Reset, RunsInOneProcessAreRunsOfTheirOwn) {
  Sandbox box;
  box.write("a.c", "while (a) { x = 1; }\n");
  box.write("b.c", "");
  box.write("c.c", "while (a) {\n");
  box.write("d.c", "while (a) { x = 1; }\n");
  RunResult r = box.run_child([] {
    std::string codes;
    for (const char* name : {"a.c", "b.c", "c.c", "d.c"})
      codes += std::to_string(run_in_process({"kelt", "-v", "-x", "-p40", name})) + " ";
    std::printf("%s\n", codes.c_str());
  });
  EXPECT_EQ(r.out, "Structogramm file 'a.nas' generated\n"
                   "No structure statement encountered\n"
                   "1 : '{ (Begin)' structure not completed\n"
                   "1 : 'while' structure not completed\n"
                   "Structogramm file 'd.nas' generated\n"
                   "0 3 4 0 \n");
  EXPECT_EQ(box.read("b.nas"), "");
  EXPECT_EQ(box.read("d.nas"), box.read("a.nas"));
  EXPECT_EQ(box.read("a.nas").size(), 5u * 40u);
}

}  // namespace
}  // namespace kelt::test
