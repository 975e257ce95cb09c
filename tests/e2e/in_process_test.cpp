// Two commands in one process, in either order: each gives the bytes, the
// console lines and the exit code that a process of its own gives, whatever
// the command before it asked for or left unfinished.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "run/command.h"

namespace kelt::test {
namespace {

struct Command {
  std::vector<std::string> args;  // after the program's name
  std::vector<std::string> outputs;  // the files it may write
};

// Different widths, controls, comments and syntax lists, a picture; the
// second source is left open, and its run ends early.
const Command kDrawn{{"-x", "-g", "-p40", "a.c"}, {"a.nas", "a.svg"}};
const Command kOpen{{"-m", "-c", "-p60", "-b20", "b.c"}, {"b.nas", "b.svg"}};

int run_in_process(const std::vector<std::string>& options) {
  std::vector<std::string> args{"kelt"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int code = run_command(static_cast<int>(args.size()), argv.data());
  std::fflush(stdout);
  return code;
}

void write_sources(const Sandbox& box) {
  box.write("a.c", "int f(void) {\n  /* loop */\n  while (a) { x = 1; }\n  return 0;\n}\n");
  box.write("b.c", "int g(void) {\n  if (b) { y = 2; } // end\n  while (c) {\n");
}

// What the command left: its console and exit code, then its files by name.
std::string result_of(const Sandbox& box, const Command& c, const std::string& console) {
  std::string r = console;
  for (const std::string& name : c.outputs)
    r += name + ": " + (box.exists(name) ? box.read(name) : "(none)") + "\n";
  return r;
}

std::string in_own_process(const Command& c) {
  Sandbox box;
  write_sources(box);
  RunResult r = box.run(c.args);
  return result_of(box, c, r.out + "exit " + std::to_string(r.exit_code) + "\n");
}

// Both commands in one child, first then second; the result of each.
std::vector<std::string> in_one_process(const Command& first, const Command& second) {
  Sandbox box;
  write_sources(box);
  RunResult r = box.run_child([&] {
    for (const Command* c : {&first, &second}) std::printf("exit %d\n", run_in_process(c->args));
  });
  size_t first_end = r.out.find("\n", r.out.find("exit ")) + 1;
  return {result_of(box, first, r.out.substr(0, first_end)),
          result_of(box, second, r.out.substr(first_end))};
}

TEST(InProcess, TwoSourcesInEitherOrderAreRunsOfTheirOwn) {
  std::string drawn = in_own_process(kDrawn);
  std::string open = in_own_process(kOpen);
  ASSERT_NE(drawn.find("exit 0\n"), std::string::npos) << drawn;
  ASSERT_NE(open.find("exit 4\n"), std::string::npos) << open;

  std::vector<std::string> drawn_first = in_one_process(kDrawn, kOpen);
  EXPECT_EQ(drawn_first[0], drawn);
  EXPECT_EQ(drawn_first[1], open);
  std::vector<std::string> open_first = in_one_process(kOpen, kDrawn);
  EXPECT_EQ(open_first[0], open);
  EXPECT_EQ(open_first[1], drawn);
}

// Commands one after another, as the fuzz target runs them, with nothing in
// between: a source without structure and sources left open between two
// drawings of one source, whatever handle number its workfile gets.
TEST(InProcess, CommandsInTurnAreRunsOfTheirOwn) {
  Sandbox box;
  box.write("a.c", "while (a) { x = 1; }\n");
  box.write("b.c", "");
  box.write("c.c", "while (a) {\n");
  box.write("d.c", "while (a) { x = 1; }\n");
  RunResult r = box.run_child([] {
    std::string codes;
    for (const char* name : {"a.c", "b.c", "c.c", "d.c"})
      codes += std::to_string(run_in_process({"-v", "-x", "-p40", name})) + " ";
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
