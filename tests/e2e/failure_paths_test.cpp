// Whole runs that fail on the way: a source that cannot be read, a
// workfile or output that cannot be created or written, page slices and
// the rewritten output during page splitting. Each gives its console lines
// and exit code, leaves the files it has made, and never touches the source.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

const std::string kNoWorkfile = "Workfile cannot be created\n";
const std::string kNoOutput = "Output file cannot be created\n";
const std::string kTwoPages = "Structogramm output width is 2 pages\n";
const std::string kLoop = "while (a) { x = 1; }\n";

// A write beyond the limit fails with EFBIG instead of killing the process.
void limit_written(long long bytes) {
  if (!limit_file_size(bytes)) std::_Exit(kCannotPrepare);
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;               // prog.c comes first
  std::function<void(const Sandbox&)> setup;   // beyond prog.c
  std::function<void()> prepare;               // in the child
  std::string console;
  int exit_code;
  std::vector<std::string> files;
  // a file of the run and its bytes; empty name: nothing to compare
  std::string check_name;
  std::string check_bytes;
};

void make_dir(const Sandbox& s, const char* name) { ::mkdir(s.path(name).c_str(), 0700); }
void make_link(const Sandbox& s, const char* target, const char* name) {
  ASSERT_EQ(::symlink(target, s.path(name).c_str()), 0);
}

// with -w the workfile has its name, and it stays at a failure; without,
// nothing of it is left
const std::vector<std::string> kLeftAtCreation = {"prog.c", "prog.wrk"};
const std::vector<std::string> kLeftAtOutput = {"prog.c", "prog.nas"};
// the drawing of an earlier run
const std::string kOldOutput = "the drawing of the run before\n";
void old_output(const Sandbox& s) { s.write("prog.nas", kOldOutput); }
const std::vector<std::string> kLeftBySplit = {"prog.c", "prog.n00", "prog.n01", "prog.nas"};

const FailureCase kFailures[] = {
    // the workfile of -w cannot be created: its name is a directory, a link
    // to a path through a regular file, a link to itself; or no descriptor
    // is left for the workfile without a name
    {"WorkfileIsADirectory", {"-w"}, [](const Sandbox& s) { make_dir(s, "prog.wrk"); }, nullptr,
     kStart + "'creat' error 21\n" + kNoWorkfile + kAbnormal, 2, kLeftAtCreation, "", ""},
    {"WorkfilePathThroughARegularFile", {"-w"},
     [](const Sandbox& s) { make_link(s, "prog.c/prog.wrk", "prog.wrk"); }, nullptr,
     kStart + "'creat' error 20\n" + kNoWorkfile + kAbnormal, 2, kLeftAtCreation, "", ""},
    {"WorkfileLinkedToItself", {"-v", "-w"}, [](const Sandbox& s) { make_link(s, "prog.wrk", "prog.wrk"); },
     nullptr, "'creat' error 40\n" + kNoWorkfile, 2, kLeftAtCreation, "", ""},
    {"NoDescriptorForTheWorkfile", {}, nullptr, [] { limit_descriptors(1); },
     kStart + "'creat' error 24\n" + kNoWorkfile + kAbnormal, 2, {"prog.c"}, "", ""},
    // the output cannot be created; the workfile stays as it was written
    {"OutputIsADirectory", {}, [](const Sandbox& s) { make_dir(s, "prog.nas"); }, nullptr,
     kStart + "'creat' error 21\n" + kNoOutput + kAbnormal, 2, kLeftAtOutput, "", ""},
    // a link at the output's name is replaced by the drawing, not followed
    {"OutputLinkIsReplaced", {"-v"},
     [](const Sandbox& s) { make_link(s, "prog.c/prog.nas", "prog.nas"); }, nullptr,
     kGenerated, 0, kLeftAtOutput, "prog.nas", drawing(loop_rows(162))},
    // writes beyond RLIMIT_FSIZE: the workfile's first record (the
    // outermost placeholder, 15 bytes), its second record, a line of the
    // output (the third, from byte 325), and the end control at byte 811;
    // -w keeps the workfile in view
    {"WorkfileFirstWriteFails", {"-w"}, nullptr, [] { limit_written(0); },
     kStart + "'write' error 27\n", 255, kLeftAtCreation, "prog.wrk", ""},
    {"WorkfileSecondRecordFails", {"-w"}, nullptr, [] { limit_written(15); },
     kStart + "'write' error 27\n", 255, kLeftAtCreation, "prog.wrk",
     std::string("\x0f\x00\x02\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00", 15)},
    // the analysis's console lines come after the records written before
    // them: with -t the placeholder's write fails before the first trace
    // line, the loop's record after the trace line of its 'while'
    {"WorkfileFirstWriteFailsBeforeTheTrace", {"-t", "-w"}, nullptr, [] { limit_written(0); },
     kStart + "'write' error 27\n", 255, kLeftAtCreation, "prog.wrk", ""},
    {"WorkfileSecondRecordFailsAfterItsTraceLine", {"-t", "-w"}, nullptr, [] { limit_written(15); },
     kStart + "qxsrcaly : line = 1, src = w, typ = 15, sid = while\n'write' error 27\n", 255,
     kLeftAtCreation, "prog.wrk",
     std::string("\x0f\x00\x02\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00", 15)},
    // a drawing cut by a failed write never takes the place of the
    // drawing of the run before, which stays whole
    {"OutputLineWriteFails", {}, old_output, [] { limit_written(400); },
     kStart + "'write-1' error 27\n", 255, kLeftAtOutput, "prog.nas", kOldOutput},
    // with -g the run ends the same way and leaves no unfinished picture
    {"OutputLineWriteFailsWithPicture", {"-g"}, old_output, [] { limit_written(400); },
     kStart + "'write-1' error 27\n", 255, kLeftAtOutput, "prog.nas", kOldOutput},
    {"OutputEndControlWriteFails", {}, old_output, [] { limit_written(811); },
     kStart + "'write-2' error 27\n", 255, kLeftAtOutput, "prog.nas", kOldOutput},
    {"OutputWriteFailsWithoutAnOldOne", {}, nullptr, [] { limit_written(400); },
     kStart + "'write-1' error 27\n", 255, {"prog.c"}, "", ""},
    // page splitting of the two pages at -p16: a slice that cannot be
    // created (a directory, no descriptor left: the output held by the run,
    // the output read and the first slice take three) and a rewrite of the
    // output beyond the limit, which the 162 bytes of the drawing just reach
    {"SliceIsADirectory", {"-p16"},
     [](const Sandbox& s) {
       make_dir(s, "prog.n01");
       old_output(s);
     },
     nullptr, kStart + kTwoPages + "'fopen' error 21\nStructogramm workfile cannot be opened\n", 3,
     kLeftBySplit, "prog.nas", kOldOutput},
    {"NoDescriptorForASlice", {"-p16"}, nullptr, [] { limit_descriptors(3); },
     kStart + kTwoPages + "'fopen' error 24\nStructogramm workfile cannot be opened\n", 3,
     {"prog.c", "prog.n00"}, "prog.n00", ""},
    {"RewriteOfTheOutputFails", {"-p16"}, old_output, [] { limit_written(162); },
     kStart + kTwoPages + "'write' error 27\nStructogramm file cannot be reopened\n", 254,
     kLeftBySplit, "prog.nas", kOldOutput},
};

class FailurePaths : public testing::TestWithParam<FailureCase> {};

TEST_P(FailurePaths, EndWithTheirLinesAndLeaveTheSource) {
  const FailureCase& c = GetParam();
  Sandbox box;
  box.write("prog.c", kLoop);
  if (c.setup) c.setup(box);
  std::vector<std::string> args = {"prog.c"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  RunResult r = box.run_prepared(args, c.prepare ? c.prepare : [] {});
  if (r.exit_code == kCannotPrepare) GTEST_SKIP() << "a resource limit cannot be set here";
  EXPECT_EQ(r.out, c.console);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(box.files(), c.files);
  if (!c.check_name.empty()) {
    EXPECT_EQ(box.read(c.check_name), c.check_bytes);
  }
  EXPECT_EQ(box.read("prog.c"), kLoop);
}

INSTANTIATE_TEST_SUITE_P(Runs, FailurePaths, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

// A source without read permission. Root reads it all the same, so as root
// the run gives up the capabilities that let it.
TEST(FailurePaths, SourceWithoutReadPermission) {
  Sandbox box;
  box.write("prog.c", kLoop);
  ASSERT_EQ(::chmod(box.path("prog.c").c_str(), 0), 0);
  RunResult r = run_without_permission_override(box, {"prog.c"});
  if (r.exit_code == kCannotPrepare)
    GTEST_SKIP() << "cannot give up the capabilities that read any file here";
  EXPECT_EQ(r.out, kStart + "'fopen' error 13\nSource file could not be opened\n" + kAbnormal);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(box.files(), std::vector<std::string>{"prog.c"});
  ASSERT_EQ(::chmod(box.path("prog.c").c_str(), 0600), 0);
  EXPECT_EQ(box.read("prog.c"), kLoop);
}

// An old workfile of -w that may be written but not read: creating it
// empties it, and opening it for reading and writing then fails.
TEST(FailurePaths, WorkfileWithoutReadPermission) {
  Sandbox box;
  box.write("prog.c", kLoop);
  box.write("prog.wrk", "old records");
  ASSERT_EQ(::chmod(box.path("prog.wrk").c_str(), 0200), 0);
  RunResult r = run_without_permission_override(box, {"-w", "prog.c"});
  if (r.exit_code == kCannotPrepare)
    GTEST_SKIP() << "cannot give up the capabilities that read any file here";
  EXPECT_EQ(r.out, kStart + "'open' error 13\n" + kNoWorkfile + kAbnormal);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(box.files(), kLeftAtCreation);
  ASSERT_EQ(::chmod(box.path("prog.wrk").c_str(), 0600), 0);
  EXPECT_EQ(box.read("prog.wrk"), "");
  EXPECT_EQ(box.read("prog.c"), kLoop);
}

// A child of its own mount namespace, so that whatever it mounts is gone
// when it ends; without the privilege to mount it is skipped.
void private_mounts() {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    std::_Exit(kCannotPrepare);
}

// Mounts the directory at path over itself, read-only: what is in it stays
// in view, and nothing can be created in it through that path.
void bind_read_only(const std::string& path) {
  if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
      ::mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    std::_Exit(kCannotPrepare);
}

// The source in a directory mounted read-only: the workfile of a drawing
// run goes beside the output and cannot be created; -l draws nothing and
// writes nothing there, so it lists.
TEST(FailurePaths, WorkfileInAReadOnlyDirectory) {
  const std::string source = "int f(void)\n{\n  while (a) { x = 1; }\n}\n";
  struct Case {
    std::string option;
    std::string console;
    int exit_code;
  };
  const Case cases[] = {
      {"-", kStart + "'creat' error 30\n" + kNoWorkfile + kAbnormal, 2},
      {"-l", kStart + "f 1 11 1\n" + kNormalEnd, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Sandbox box;
    make_dir(box, "ro");
    box.write("ro/prog.c", source);
    RunResult r = box.run_prepared({c.option, "ro/prog.c"}, [&box] {
      private_mounts();
      bind_read_only(box.path("ro"));
    });
    if (r.exit_code == kCannotPrepare) GTEST_SKIP() << "cannot mount a read-only directory here";
    EXPECT_EQ(r.out, c.console);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(box.files(), std::vector<std::string>{"ro"});
    std::vector<std::string> in_ro;
    for (const auto& e : std::filesystem::directory_iterator(box.path("ro")))
      in_ro.push_back(e.path().filename().string());
    EXPECT_EQ(in_ro, std::vector<std::string>{"prog.c"});
    EXPECT_EQ(box.read("ro/prog.c"), source);
  }
}

// The source reached through a link in a small filesystem that is full: the
// workfile is created there, and its first write fails.
TEST(FailurePaths, WorkfileOnAFullFilesystem) {
  Sandbox box;
  box.write("prog.c", kLoop);
  make_dir(box, "full");
  RunResult r = box.run_prepared({"full/prog.c"}, [&box] {
    private_mounts();
    std::string full = box.path("full");
    if (::mount("kelt-full", full.c_str(), "tmpfs", 0, "size=64k") != 0)
      std::_Exit(kCannotPrepare);
    if (::symlink("../prog.c", (full + "/prog.c").c_str()) != 0) std::_Exit(kCannotPrepare);
    int fd = ::open((full + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    static const char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    ::close(fd);
  });
  if (r.exit_code == kCannotPrepare) GTEST_SKIP() << "cannot mount a small filesystem here";
  EXPECT_EQ(r.out, kStart + "'write' error 28\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"full", "prog.c"}));
  EXPECT_EQ(box.read("prog.c"), kLoop);
}

// -f and -l keep the functions found in a temporary file of the system's
// directory for them: where none can be created, under a read-only one, the
// run ends as on any failed file access; the workfile has no name to stay.
TEST(FailurePaths, FunctionIndexInAReadOnlyTemporaryDirectory) {
  Sandbox box;
  box.write("prog.c", "int f(void)\n{\n  x;\n}\n");
  RunResult r = box.run_prepared({"-ff", "prog.c"}, [] {
    private_mounts();
    // the working directory, the sandbox, stays on the writable mount below;
    // the program, wherever it was built, stays in view
    bind_read_only("/tmp");
  });
  if (r.exit_code == kCannotPrepare) GTEST_SKIP() << "cannot mount a read-only /tmp here";
  EXPECT_EQ(r.out, kStart + "'tmpfile' error 30\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(box.files(), std::vector<std::string>{"prog.c"});
}

}  // namespace
}  // namespace kelt::test
