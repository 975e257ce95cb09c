// Whole runs of the program: command line, console lines, exit codes and
// the files a run leaves behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

const std::string kUsage =
    "Syntax is:\n"
    "   kelt  <filename>        = source file name\n"
    "         [-b<blocksize>]   = minimum columns per block (6<8<100)\n"
    "         [-c]              = keep comments behind structure blocks\n"
    "         [-e<emptysize>]   = absolute columns per empty block (2<100)\n"
    "         [-er<emptysize>]  = minimum columns per empty block (2<4<100)\n"
    "         [-k] [-kc] [-ks]  = keep blanks / total / in comments /in strings\n"
    "         [-p<linesize>]    = columns per page (10<162<1000)\n"
    "         [-t] [-tf] [-ts]  = trace / global / functions / structures\n"
    "         [-v]              = no version message\n"
    "         [-x]              = no page control\n";
const std::string kNoSource = "Source file could not be opened\n";
const std::string kLoop = "while (a) { x = 1; }\n";

// A row of a one-page drawing of 162 columns, without its last three bytes:
// the text from column 0, blanks up to the right border, and the border.
std::string row(const std::string& text, char border = '|') {
  return text + std::string(158 - text.size(), ' ') + border;
}

std::string rule(const std::string& start) { return start + std::string(158 - start.size(), '-') + '+'; }

TEST(RunControl, EmptyCommandLinePrintsUsage) {
  Sandbox box;
  RunResult r = box.run({});
  EXPECT_EQ(r.out, kStart + kUsage + kNormalEnd);
  EXPECT_EQ(r.exit_code, 255);
}

struct BadArgsCase {
  std::vector<std::string> args;
  std::string out;
};

TEST(RunControl, InvalidParametersEndAtOnce) {
  const BadArgsCase cases[] = {
      {{"-B8"}, "Invalid parameter '-B8'\n"},
      {{"prog.c", "-B8"}, "Invalid parameter '-B8'\n"},
      {{"-v", "-q"}, "Invalid parameter '-q'\n"},
  };
  for (const BadArgsCase& c : cases) {
    Sandbox box;
    box.write("prog.c", kLoop);
    RunResult r = box.run(c.args);
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(box.files(), std::vector<std::string>{"prog.c"});
  }
}

TEST(RunControl, InvalidParameterLongerThanTheMessageBufferIsPrintedWhole) {
  Sandbox box;
  std::string arg = "-z" + std::string(400, 'y');
  RunResult r = box.run({arg});
  EXPECT_EQ(r.out, "Invalid parameter '" + arg + "'\n");
  EXPECT_EQ(r.exit_code, 1);
}

struct NoSourceCase {
  std::vector<std::string> args;
  std::string out;
};

TEST(RunControl, SourceThatCannotBeOpened) {
  const NoSourceCase cases[] = {
      {{"missing.c"}, kStart + "'fopen' error 02\n" + kNoSource + kAbnormal},
      {{"-v"}, "'fopen' error 02\n" + kNoSource},
      {{"-"}, kStart + "'fopen' error 02\n" + kNoSource + kAbnormal},
      {{"-b", "12"}, kStart + "'fopen' error 02\n" + kNoSource + kAbnormal},
      {{"file.c/x.c"}, kStart + "'fopen' error 20\n" + kNoSource + kAbnormal},
  };
  for (const NoSourceCase& c : cases) {
    Sandbox box;
    ::mkdir(box.path("sub").c_str(), 0755);
    box.write("file.c", kLoop);
    RunResult r = box.run(c.args);
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(box.files(), (std::vector<std::string>{"file.c", "sub"}));
    EXPECT_EQ(box.read("file.c"), kLoop);
  }
}

// The Overview's typical run, byte for byte.
TEST(RunControl, TypicalRun) {
  Sandbox box;
  box.write("prog.c", kLoop);
  RunResult r = box.run({"prog.c"});
  EXPECT_EQ(r.out, kStart + generated("prog.nas") + kNormalEnd);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"prog.c", "prog.nas"}));
  EXPECT_EQ(box.read("prog.nas"), drawing({
                                       rule("  +"),
                                       row("  | while  (a)"),
                                       rule("  |  +"),
                                       row("  |  | x = 1; "),
                                       rule("  +--+"),
                                   }));
  EXPECT_EQ(box.read("prog.c"), kLoop);
}

TEST(RunControl, KeptWorkfileOfTheTypicalRun) {
  Sandbox box;
  box.write("prog.c", kLoop);
  RunResult r = box.run({"-w", "prog.c", "-x"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(decode_workfile(box.read("prog.wrk")),
            (std::vector<std::string>{
                "struct root link=-1 i=1 b=1 e=0",
                "struct loop_beg link=0 i=1 b=1 e=0",
                "text '(a)'",
                "element 3 loop_beg loop_body",
                "struct block_beg link=0 i=0 b=1 e=0",
                "text 'x = 1; '",
                "element 2 block_beg block_end",
                "element 2 loop_beg loop_end_brace",
                "end",
            }));
}

struct NameCase {
  std::string source;  // the file written
  std::string arg;     // the name given
  std::string nas;     // the drawing's name, as the result line shows it
  std::vector<std::string> tree;  // what the run leaves, with -w
};

// The base is the path up to the first '.' of the file's own name, dots that
// begin the name not counted: the drawing and the workfile go beside the
// source, whatever dots its directories hold.
TEST(RunControl, DerivedNames) {
  const NameCase cases[] = {
      {"prog", "prog", "prog.nas", {"prog", "prog.nas", "prog.wrk"}},
      {"prog.c", "prog.c", "prog.nas", {"prog.c", "prog.nas", "prog.wrk"}},
      {"prog.c.txt", "prog.c.txt", "prog.nas", {"prog.c.txt", "prog.nas", "prog.wrk"}},
      {"prog.c", "./prog.c", "./prog.nas", {"prog.c", "prog.nas", "prog.wrk"}},
      {"sub.dir/prog.c", "sub.dir/prog.c", "sub.dir/prog.nas",
       {"sub.dir", "sub.dir/prog.c", "sub.dir/prog.nas", "sub.dir/prog.wrk"}},
      {"linux-6.1/kernel/fork.c", "linux-6.1/kernel/fork.c", "linux-6.1/kernel/fork.nas",
       {"linux-6.1", "linux-6.1/kernel", "linux-6.1/kernel/fork.c", "linux-6.1/kernel/fork.nas",
        "linux-6.1/kernel/fork.wrk"}},
      {"prog.c", "sub.dir/../prog.c", "sub.dir/../prog.nas",
       {"prog.c", "prog.nas", "prog.wrk", "sub.dir"}},
      {".hidden.c", ".hidden.c", ".hidden.nas", {".hidden.c", ".hidden.nas", ".hidden.wrk"}},
      {".hidden", ".hidden", ".hidden.nas", {".hidden", ".hidden.nas", ".hidden.wrk"}},
      {"..two.c", "..two.c", "..two.nas", {"..two.c", "..two.nas", "..two.wrk"}},
      {"sub.dir/.hidden.c", "./sub.dir/.hidden.c", "./sub.dir/.hidden.nas",
       {"sub.dir", "sub.dir/.hidden.c", "sub.dir/.hidden.nas", "sub.dir/.hidden.wrk"}},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.arg);
    Sandbox box;
    write_in_dirs(box, c.source, kLoop);
    if (c.arg.find("sub.dir/..") != std::string::npos) ::mkdir(box.path("sub.dir").c_str(), 0755);
    RunResult r = box.run({"-v", "-w", c.arg});
    EXPECT_EQ(r.out, generated(c.nas));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(tree(box), c.tree);
    EXPECT_EQ(box.read(c.source), kLoop);
  }
}

// The page slices go beside the drawing, named from its base: a slice that
// cannot be created (a directory of its name) shows where they are made. The
// failed run leaves no drawing, as there was none before it.
TEST(RunControl, SliceNamesFromTheBaseOfTheDrawing) {
  struct SliceCase {
    std::string source;
    std::string blocked;  // the second slice's name, a directory here
    std::vector<std::string> tree;
  };
  const SliceCase cases[] = {
      {"sub.dir/prog.c", "sub.dir/prog.n01",
       {"sub.dir", "sub.dir/prog.c", "sub.dir/prog.n00", "sub.dir/prog.n01"}},
      {".hidden.c", ".hidden.n01", {".hidden.c", ".hidden.n00", ".hidden.n01"}},
  };
  for (const SliceCase& c : cases) {
    SCOPED_TRACE(c.source);
    Sandbox box;
    write_in_dirs(box, c.source, kLoop);
    ::mkdir(box.path(c.blocked).c_str(), 0755);
    RunResult r = box.run({"-v", "-p16", c.source});
    EXPECT_EQ(r.out, "Structogramm output width is 2 pages\n'fopen' error 21\n"
                     "Structogramm workfile cannot be opened\n");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(tree(box), c.tree);
  }
}

// Names are used whole, however long, up to what the system takes: an
// absolute path of more than 64 characters, and paths at PATH_MAX.
TEST(RunControl, LongNamesAreUsedWhole) {
  Sandbox box;
  const std::string dir = std::string(70, 'd') + ".x";
  write_in_dirs(box, dir + "/prog.c", kLoop);
  const std::string absolute = box.path(dir + "/prog.c");
  ASSERT_GT(absolute.size(), 64u);
  RunResult r = box.run({"-v", absolute});
  EXPECT_EQ(r.out, generated(box.path(dir + "/prog.nas")));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read(dir + "/prog.nas"), drawing({
                                             rule("  +"),
                                             row("  | while  (a)"),
                                             rule("  |  +"),
                                             row("  |  | x = 1; "),
                                             rule("  +--+"),
                                         }));

  // "./" over and over before prog.c: a name of PATH_MAX - 4 characters,
  // whose derived names of PATH_MAX - 2 the system still takes
  Sandbox at_limit;
  at_limit.write("prog.c", kLoop);
  const std::string dots = repeat("./", (PATH_MAX - 10) / 2);
  r = at_limit.run({"-v", dots + "prog.c"});
  EXPECT_EQ(r.out, generated(dots + "prog.nas"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(at_limit.files(), (std::vector<std::string>{"prog.c", "prog.nas"}));
}

// A name the system refuses as too long gets the system's error (36,
// ENAMETOOLONG), and no shorter name is tried in its place.
TEST(RunControl, NamesLongerThanThePathLimitAreRefused) {
  struct TooLong {
    std::string option;
    std::string arg;
    std::string out;
    std::vector<std::string> files;
  };
  // the source of PATH_MAX characters; the source of PATH_MAX - 2, whose
  // output name of PATH_MAX characters is the one refused, and with -w its
  // workfile name, which comes first
  const std::string near_limit = repeat("./", (PATH_MAX - 8) / 2) + "prog.c";
  const TooLong cases[] = {
      {"-", repeat("./", (PATH_MAX - 6) / 2) + "prog.c", "'fopen' error 36\n" + kNoSource, {"prog.c"}},
      {"-", near_limit, "'creat' error 36\nOutput file cannot be created\n", {"prog.c"}},
      {"-w", near_limit, "'creat' error 36\nWorkfile cannot be created\n", {"prog.c"}},
  };
  for (const TooLong& c : cases) {
    Sandbox box;
    box.write("prog.c", kLoop);
    RunResult r = box.run({"-v", c.option, c.arg});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(box.files(), c.files);
    EXPECT_EQ(box.read("prog.c"), kLoop);
  }
}

// A derived name that is the source itself must not truncate the source.
// The workfile has a name only with -w: without, such a source is drawn.
TEST(RunControl, WorkfileNameThatIsTheSource) {
  Sandbox box;
  ::mkdir(box.path("sub.dir").c_str(), 0755);
  box.write("sub.dir/prog.wrk", kLoop);
  RunResult r = box.run({"-w", "sub.dir/prog.wrk"});
  EXPECT_EQ(r.out, kStart + "'creat' error 17\nWorkfile cannot be created\n" + kAbnormal);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(box.read("sub.dir/prog.wrk"), kLoop);
  EXPECT_EQ(tree(box), (std::vector<std::string>{"sub.dir", "sub.dir/prog.wrk"}));

  Sandbox other;
  other.write("prog.wrk", kLoop);
  r = other.run({"-v", "-w", "prog.wrk"});
  EXPECT_EQ(r.out, "'creat' error 17\nWorkfile cannot be created\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(other.read("prog.wrk"), kLoop);

  r = other.run({"-v", "-x", "-p40", "prog.wrk"});
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(other.read("prog.wrk"), kLoop);
  EXPECT_EQ(other.files(), (std::vector<std::string>{"prog.nas", "prog.wrk"}));
}

TEST(RunControl, WorkfileNameThatIsTheSourceUnderAnotherName) {
  Sandbox box;
  box.write("prog.c", kLoop);
  ASSERT_EQ(::symlink("prog.c", box.path("prog.wrk").c_str()), 0);
  RunResult r = box.run({"-v", "-w", "prog.c"});
  EXPECT_EQ(r.out, "'creat' error 17\nWorkfile cannot be created\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(box.read("prog.c"), kLoop);
}

TEST(RunControl, OutputNameThatIsTheSourceOrTheWorkfile) {
  Sandbox box;
  box.write("prog.nas", kLoop);
  RunResult r = box.run({"-v", "prog.nas"});
  EXPECT_EQ(r.out, "'creat' error 17\nOutput file cannot be created\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(box.read("prog.nas"), kLoop);

  // the output name a link to the workfile of -w, which the generation
  // reads while the output is written, or to the source
  for (const char* target : {"prog.wrk", "prog.c"}) {
    SCOPED_TRACE(target);
    Sandbox linked;
    linked.write("prog.c", kLoop);
    ASSERT_EQ(::symlink(target, linked.path("prog.nas").c_str()), 0);
    r = linked.run({"-w", "prog.c"});
    EXPECT_EQ(r.out, kStart + "'creat' error 17\nOutput file cannot be created\n" + kAbnormal);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(linked.read("prog.c"), kLoop);
    EXPECT_EQ(linked.files(), (std::vector<std::string>{"prog.c", "prog.nas", "prog.wrk"}));
  }
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The drawing and its page slices are ordinary files, created 0666 less the
// umask; the workfile, a file of the run alone, stays owner-only.
TEST(RunControl, FileModesFollowTheUmask) {
  struct ModeCase {
    mode_t umask;
    mode_t drawing;
  };
  const ModeCase cases[] = {{022, 0644}, {027, 0640}, {0, 0666}, {077, 0600}};
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.umask);
    auto set_umask = [&c] { ::umask(c.umask); };
    Sandbox box;
    box.write("prog.c", kLoop);
    RunResult r = box.run_prepared({"-v", "-w", "prog.c"}, set_umask);
    EXPECT_EQ(r.out, generated("prog.nas"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(mode_of(box.path("prog.nas")), c.drawing);
    EXPECT_EQ(mode_of(box.path("prog.wrk")), 0600u);

    // a slice that cannot be created leaves the one before it, and no
    // drawing where there was none
    Sandbox split;
    split.write("prog.c", kLoop);
    ::mkdir(split.path("prog.n01").c_str(), 0755);
    r = split.run_prepared({"-v", "-p16", "prog.c"}, set_umask);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(mode_of(split.path("prog.n00")), c.drawing);
    EXPECT_FALSE(split.exists("prog.nas"));
  }
}

TEST(RunControl, WorkfileKeptOnlyWithW) {
  Sandbox box;
  box.write("prog.c", kLoop);
  EXPECT_EQ(box.run({"prog.c"}).exit_code, 0);
  EXPECT_FALSE(box.exists("prog.wrk"));
  EXPECT_EQ(box.run({"prog.c", "-w"}).exit_code, 0);
  EXPECT_TRUE(box.exists("prog.wrk"));
}

TEST(RunControl, OpenStructureDeletesTheWorkfileEvenWithW) {
  Sandbox box;
  box.write("prog.c", "{\nx;\n");
  RunResult r = box.run({"-w", "prog.c"});
  EXPECT_EQ(r.out, kStart + "1 : '{ (Begin)' structure not completed\n" + kAbnormal);
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(box.files(), std::vector<std::string>{"prog.c"});

  // -v leaves out the start and closing lines, not the exit code
  r = box.run({"-v", "-w", "prog.c"});
  EXPECT_EQ(r.out, "1 : '{ (Begin)' structure not completed\n");
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(box.files(), std::vector<std::string>{"prog.c"});
}

TEST(RunControl, NoStructureStatement) {
  Sandbox box;
  box.write("prog.c", "x = 1;\n");
  RunResult r = box.run({"prog.c"});
  EXPECT_EQ(r.out, kStart + "No structure statement encountered\n" + kNormalEnd);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"prog.c", "prog.nas"}));
  EXPECT_EQ(box.read("prog.nas"), "");
}

TEST(RunControl, QuietRunPrintsOnlyTheResultLine) {
  Sandbox box;
  box.write("prog.c", kLoop);
  RunResult r = box.run({"-v", "prog.c"});
  EXPECT_EQ(r.out, generated("prog.nas"));
  EXPECT_EQ(r.exit_code, 0);
}

TEST(RunControl, FailedConsoleWritesAreIgnored) {
  Sandbox box;
  box.write("prog.c", kLoop);
  int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  RunResult r = box.run_with_stdout({"prog.c"}, full);
  ::close(full);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(box.exists("prog.nas"));
  EXPECT_FALSE(box.exists("prog.wrk"));

  Sandbox piped;
  piped.write("prog.c", kLoop);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // nobody reads
  r = piped.run_with_stdout({"prog.c"}, fds[1]);
  ::close(fds[1]);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(piped.read("prog.nas").size(), 5u * 162 + 2);
}

}  // namespace
}  // namespace kelt::test
