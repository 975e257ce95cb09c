// The command line read into Options: what each option leaves there, with
// nothing of the run touched yet.
#include "run/command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "e2e/harness.h"

namespace kelt::test {
namespace {

// The options of a command line kelt ARGS..., and the exit code when the
// reading ends the run.
struct Read {
  Options opts;
  std::optional<int> ended;
};

Read read(std::vector<std::string> args) {
  args.insert(args.begin(), "kelt");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Read r;
  Console con;
  r.ended = read_options(con, static_cast<int>(args.size()), argv.data(), r.opts);
  return r;
}

TEST(ReadOptions, NumbersInRangeAndTheLastOneWins) {
  Read r = read({"-b10", "-e=7", "-p40", "-p9", "-b100", "a.c"});
  EXPECT_EQ(r.ended, std::nullopt);
  EXPECT_EQ(r.opts.block_size, 10);
  EXPECT_EQ(r.opts.empty_size, 7);
  EXPECT_TRUE(r.opts.empty_absolute);
  EXPECT_EQ(r.opts.page_width, 40);  // -p9 is out of range and leaves it
  EXPECT_EQ(read({"-p", "a.c"}).opts.page_width, std::nullopt);
  EXPECT_FALSE(read({"-e5", "-er", "a.c"}).opts.empty_absolute);
}

TEST(ReadOptions, SwitchesAndTheirForms) {
  Read r = read({"-kc", "-tf", "-s", "-v", "-w", "-x", "-m", "-c", "a.c"});
  EXPECT_TRUE(r.opts.keep_comment_blanks);
  EXPECT_FALSE(r.opts.keep_literal_blanks);
  EXPECT_EQ(r.opts.trace, 0x01);
  EXPECT_TRUE(r.opts.site);
  EXPECT_TRUE(r.opts.picture);  // -s draws the pictures too
  EXPECT_TRUE(r.opts.quiet && r.opts.keep_workfile && r.opts.no_controls);
  EXPECT_TRUE(r.opts.modern && r.opts.keep_end_comments);
  EXPECT_FALSE(r.opts.list_only);
  Read k = read({"-k", "-tf", "-t", "a.c"});
  EXPECT_TRUE(k.opts.keep_comment_blanks && k.opts.keep_literal_blanks);
  EXPECT_EQ(k.opts.trace, 0xFF);
}

TEST(ReadOptions, PathsAndTheOptionsAsGiven) {
  Read r = read({"-j3", "-oout/", "--title=T", "a.c", "-", "--", "-x", "b.c"});
  EXPECT_EQ(r.ended, std::nullopt);
  EXPECT_EQ(r.opts.jobs, 3);
  EXPECT_EQ(r.opts.output_dir, "out");  // "out/" and "out" are one directory
  EXPECT_EQ(read({"-o//", "a.c"}).opts.output_dir, "/");
  EXPECT_EQ(r.opts.title, "T");
  EXPECT_EQ(r.opts.paths, (std::vector<std::string>{"a.c", "-x", "b.c"}));
  EXPECT_EQ(r.opts.given, (std::vector<std::string>{"-j3", "-oout/", "--title=T", "-", "--"}));
  EXPECT_FALSE(r.opts.no_controls);  // behind "--"
}

// --site-files is a switch of its own, kept among the options as given (the
// site's manifest tells by them whether the drawings are there).
TEST(ReadOptions, SiteFilesIsASwitch) {
  EXPECT_FALSE(read({"-s", "-oout", "a.c"}).opts.site_files);
  Read r = read({"-s", "--site-files", "-oout", "a.c"});
  EXPECT_TRUE(r.opts.site_files);
  EXPECT_EQ(r.opts.given, (std::vector<std::string>{"-s", "--site-files", "-oout"}));
  EXPECT_EQ(read({"--site-files=yes", "a.c"}).ended, 1);
}

// Every -f list is kept as given, once its module has found it well formed.
TEST(ReadOptions, FunctionListsAsGiven) {
  Read r = read({"-fopen,close", "-f=read", "a.c"});
  EXPECT_EQ(r.ended, std::nullopt);
  EXPECT_EQ(r.opts.function_lists, (std::vector<std::string>{"open,close", "=read"}));
  RunResult bad = Sandbox().run_child([] { std::printf("= %d\n", *read({"-f1x", "a.c"}).ended); });
  EXPECT_EQ(bad.out, "Invalid parameter '-f1x'\n= 1\n");
}

// The reading ends the run at the first option that does: a bad one, or
// --help or --version, whatever follows.
TEST(ReadOptions, EndsAtTheFirstOptionThatEndsTheRun) {
  RunResult r = Sandbox().run_child([] {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-j0", "--help"}, {"-o", "a.c"}, {"--title=", "a.c"}, {"-x", "--version", "-Z"}}) {
      int code = *read(args).ended;
      std::fflush(stdout);
      std::printf("= %d\n", code);
    }
  });
  EXPECT_EQ(r.out, "Invalid parameter '-j0'\n= 1\n"
                   "Invalid parameter '-o'\n= 1\n"
                   "Invalid parameter '--title='\n= 1\n"
                   "kelt 2.13\n= 0\n");
  EXPECT_EQ(r.exit_code, 0);
}

// No argument at all: the usage between the start and the end line.
TEST(ReadOptions, NoArgumentPrintsTheUsage) {
  RunResult r = Sandbox().run_child([] {
    int code = read({}).ended.value_or(-1);
    std::fflush(stdout);
    std::printf("= %d\n", code);
  });
  ASSERT_GT(r.out.size(), kStart.size() + kNormalEnd.size());
  EXPECT_EQ(r.out.substr(0, kStart.size()), kStart);
  EXPECT_NE(r.out.find("Syntax is:\n"), std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - kNormalEnd.size() - 6), kNormalEnd + "= 255\n");
}

}  // namespace
}  // namespace kelt::test
