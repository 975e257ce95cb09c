// Runs that meet on the same files, and failures that must not pass unsaid.
// The workfile is the run's own (with -w it has its name); -l writes nothing
// beside the source; a run waits while another one writes the same output
// or the same named workfile. A source that cannot be read, a file-size
// limit and a count past 65535 end the run with their line.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

const std::string kLoopSource = "while (a) { x = 1; }\n";
// f's body holds the loop: one indent step and one block, 11 columns, 1 page
const std::string kFunction = "int f(void)\n{\n  while (a) { x = 1; }\n}\n";
// the outermost record as the analysis writes it first: counts 0, link -1
const std::string kRootPlaceholder("\x0f\x00\x02\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00", 15);

// A function whose switch (line 3) has cases of one block each.
std::string switch_of(size_t cases) {
  return "void f(void)\n{\n  switch (x) {\n" + repeat("  case 1: y;\n", cases) + "  }\n}\n";
}

using Files = std::vector<std::pair<std::string, std::string>>;

struct FilesCase {
  const char* name;
  std::string source;                // prog.c; empty: prog.c is a link to link_target
  std::string link_target;
  std::vector<std::string> args;     // prog.c comes last
  Files before;                      // files there before the run
  std::function<void()> prepare;     // in the child
  std::string console;
  int exit_code;
  std::vector<std::string> left;     // the names in the directory afterwards
  Files after;                       // files and their bytes afterwards
};

// A file-size limit with SIGXFSZ at its default: kelt itself must keep the
// signal from ending it.
void limit_with_signal(long long bytes) {
  std::signal(SIGXFSZ, SIG_DFL);
  struct rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(77);
}

const std::string kAt40 = drawing(loop_rows(40), false);
const std::string kOld = "an older file of this name";

const FilesCase kFilesCases[] = {
    // the workfile without -w has no name: a prog.wrk of another run stays
    {"AWorkfileOfAnotherRunStays", kLoopSource, "", {"-v", "-x", "-p40"}, {{"prog.wrk", kOld}},
     nullptr, kGenerated, 0, {"prog.c", "prog.nas", "prog.wrk"},
     {{"prog.nas", kAt40}, {"prog.wrk", kOld}}},
    {"NoWorkfileIsLeft", kLoopSource, "", {"-v", "-x", "-p40"}, {}, nullptr, kGenerated, 0,
     {"prog.c", "prog.nas"}, {{"prog.nas", kAt40}}},
    {"WKeepsTheWorkfileByName", kLoopSource, "", {"-v", "-x", "-p40", "-w"}, {{"prog.wrk", kOld}},
     nullptr, kGenerated, 0, {"prog.c", "prog.nas", "prog.wrk"}, {{"prog.nas", kAt40}}},
    // -l lists and writes nothing beside the source; an output stays as it was
    {"ListWritesNothing", kFunction, "", {"-v", "-l"}, {}, nullptr, "f 1 11 1\n", 0, {"prog.c"}, {}},
    {"ListLeavesTheOutput", kFunction, "", {"-v", "-l"}, {{"prog.nas", kOld}}, nullptr,
     "f 1 11 1\n", 0, {"prog.c", "prog.nas"}, {{"prog.nas", kOld}}},
    {"ListWithWKeepsTheWorkfile", kFunction, "", {"-v", "-l", "-w"}, {}, nullptr, "f 1 11 1\n", 0,
     {"prog.c", "prog.wrk"}, {}},
    // a source that fails when read (the process's own memory at offset 0
    // gives EIO): no drawing of its first part, exit 2 from inside the
    // analysis; with -w the workfile keeps what was written, the placeholder
    {"SourceThatCannotBeRead", "", "/proc/self/mem", {}, {}, nullptr,
     kStart + "'read' error 05\nSource file could not be opened\n", 2, {"prog.c"}, {}},
    {"SourceThatCannotBeReadWithW", "", "/proc/self/mem", {"-w"}, {}, nullptr,
     kStart + "'read' error 05\nSource file could not be opened\n", 2, {"prog.c", "prog.wrk"},
     {{"prog.wrk", kRootPlaceholder}}},
    // under a file-size limit the write of the third line (from byte 325)
    // fails and is reported, with -g too, whose picture is removed; the
    // drawing of the run before stays whole
    {"FileSizeLimit", kLoopSource, "", {}, {{"prog.nas", kOld}}, [] { limit_with_signal(400); },
     kStart + "'write-1' error 27\n", 255, {"prog.c", "prog.nas"}, {{"prog.nas", kOld}}},
    {"FileSizeLimitWithPicture", kLoopSource, "", {"-g"}, {{"prog.nas", kOld}},
     [] { limit_with_signal(400); }, kStart + "'write-1' error 27\n", 255, {"prog.c", "prog.nas"},
     {{"prog.nas", kOld}}},
    // 65535 cases fit the counts: 524280 columns, 3237 pages of 162; one
    // more is reported and ends the run without a drawing; -l lists the
    // function without a width
    {"CasesUpTo65535", switch_of(65535), "", {"-v", "-l"}, {}, nullptr, "f 1 524280 3237\n", 0,
     {"prog.c"}, {}},
    {"CasesPast65535Listed", switch_of(65536), "", {"-v", "-l"}, {}, nullptr,
     "3 : 'switch' structure too wide to be drawn\nf 1 - -\n", 4, {"prog.c"}, {}},
    {"CasesPast65535", switch_of(65536), "", {"-x"}, {{"prog.nas", kOld}}, nullptr,
     kStart + "3 : 'switch' structure too wide to be drawn\n" + kAbnormal, 4, {"prog.c", "prog.nas"},
     {{"prog.nas", kOld}}},
};

class RunFiles : public testing::TestWithParam<FilesCase> {};

TEST_P(RunFiles, LeaveTheirFiles) {
  const FilesCase& c = GetParam();
  Sandbox box;
  if (c.link_target.empty()) box.write("prog.c", c.source);
  else ASSERT_EQ(::symlink(c.link_target.c_str(), box.path("prog.c").c_str()), 0);
  for (const auto& [name, bytes] : c.before) box.write(name, bytes);
  std::vector<std::string> args = c.args;
  args.push_back("prog.c");
  RunResult r = box.run_prepared(args, c.prepare ? c.prepare : [] {});
  if (r.exit_code == 77) GTEST_SKIP() << "a resource limit cannot be set here";
  EXPECT_EQ(r.out, c.console);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(box.files(), c.left);
  for (const auto& [name, bytes] : c.after) EXPECT_EQ(box.read(name), bytes) << name;
  if (c.link_target.empty()) {
    EXPECT_EQ(box.read("prog.c"), c.source);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunFiles, testing::ValuesIn(kFilesCases),
                         [](const testing::TestParamInfo<FilesCase>& info) {
                           return std::string(info.param.name);
                         });

// Holds the file of the name as a run of kelt takes it, until destroyed.
class Held {
 public:
  Held(const std::string& path, const std::string& bytes) {
    // close-on-exec: the run started meanwhile must not hold it too
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~Held() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// While another holds the output (or, with -w, the workfile), a run waits
// and leaves the file alone; then it writes its drawing whole. A run that
// went on would be done long before the wait below ends.
TEST(RunFiles, ARunWaitsWhileAnotherWritesItsFiles) {
  for (const char* held_name : {"prog.nas", "prog.wrk"}) {
    SCOPED_TRACE(held_name);
    Sandbox box;
    box.write("prog.c", kLoopSource);
    Held held(box.path(held_name), kOld);
    auto run = std::async(std::launch::async, [&box] { return box.run({"-v", "-x", "-p40", "-w", "prog.c"}); });
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    EXPECT_EQ(box.read(held_name), kOld);
    held.release();
    RunResult r = run.get();
    EXPECT_EQ(r.out, kGenerated);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(box.read("prog.nas"), kAt40);
    EXPECT_EQ(decode_workfile(box.read("prog.wrk")).front(), "struct root link=-1 i=1 b=1 e=0");
  }
}

// Links planted at the names a run writes (the drawing, its temporary
// name, the page slices) are replaced or removed, never followed: the file
// they lead to stays as it was.
TEST(RunFiles, LinksAtTheNamesOfARunAreNotFollowed) {
  Sandbox box;
  box.write("prog.c", kLoopSource);
  box.write("kept.txt", "kept\n");
  for (const char* name : {"prog.nas", "prog.nas.kelt-new", "prog.n00", "prog.n01"})
    ASSERT_EQ(::symlink("kept.txt", box.path(name).c_str()), 0) << name;
  RunResult r = box.run({"-v", "-p16", "prog.c"});
  EXPECT_EQ(r.out, "Structogramm output width is 2 pages\n" + kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"kept.txt", "prog.c", "prog.nas"}));
  EXPECT_EQ(box.read("kept.txt"), "kept\n");
  EXPECT_EQ(box.read("prog.nas"), split_output(loop_rows(32), 2, 16));
}

// The rows of n loops one after another: the closing rule of each loop is
// the rule above the next.
std::vector<std::string> loops_rows(size_t n, size_t line_len) {
  std::vector<std::string> one = loop_rows(line_len);
  std::vector<std::string> rows = {one.front()};
  for (size_t i = 0; i < n; ++i) rows.insert(rows.end(), one.begin() + 1, one.end());
  return rows;
}

// Two drawing runs of the same output at once, one of one page of 80 columns
// and one of two pages of 16 (split), and a listing run: both drawing runs
// say "generated", and what is left is one of the two drawings, whole.
TEST(RunFiles, RunsAtOnceLeaveOneWholeDrawing) {
  const size_t loops = 60000;
  Sandbox box;
  box.write("prog.c", repeat(kLoopSource, loops));
  const std::string at80 = drawing(loops_rows(loops, 80), false);
  const std::string at16 = split_output(loops_rows(loops, 32), 2, 16);
  for (int round = 0; round < 2; ++round) {
    auto wide = std::async(std::launch::async, [&box] { return box.run({"-v", "-x", "-p80", "prog.c"}); });
    auto split = std::async(std::launch::async, [&box] { return box.run({"-v", "-p16", "prog.c"}); });
    auto list = std::async(std::launch::async, [&box] { return box.run({"-v", "-l", "prog.c"}); });
    RunResult w = wide.get();
    RunResult s = split.get();
    RunResult l = list.get();
    EXPECT_EQ(w.out, kGenerated);
    EXPECT_EQ(w.exit_code, 0);
    EXPECT_EQ(s.out, "Structogramm output width is 2 pages\n" + kGenerated);
    EXPECT_EQ(s.exit_code, 0);
    EXPECT_EQ(l.out, "No function found\n");
    EXPECT_EQ(l.exit_code, 3);
    std::string left = box.read("prog.nas");
    EXPECT_TRUE(left == at80 || left == at16) << "a drawing of " << left.size() << " bytes";
    EXPECT_EQ(box.files(), (std::vector<std::string>{"prog.c", "prog.nas"}));
  }
}

}  // namespace
}  // namespace kelt::test
