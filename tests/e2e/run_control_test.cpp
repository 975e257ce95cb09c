// Whole runs of the program: command line, console lines, exit codes and
// the files a run leaves behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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

std::string generated(const std::string& name) {
  return "Structogramm file '" + name + "' generated\n";
}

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
      {{"a.c", "b.c"}, "Invalid parameter 'b.c'\n"},
      {{"-b", "12", "prog.c"}, "Invalid parameter 'prog.c'\n"},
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
      {{"sub"}, kStart + "'fopen' error 21\n" + kNoSource + kAbnormal},
      {{"file.c/x.c"}, kStart + "'fopen' error 20\n" + kNoSource + kAbnormal},
  };
  for (const NoSourceCase& c : cases) {
    Sandbox box;
    ::mkdir(box.path("sub").c_str(), 0755);
    box.write("file.c", kLoop);
    RunResult r = box.run(c.args);
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.exit_code, 0);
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
  std::vector<std::string> files;
  std::string out;
};

TEST(RunControl, DerivedNames) {
  const std::string b62(62, 'b');
  const NameCase cases[] = {
      {"prog", "prog", {"prog", "prog.nas", "prog.wrk"}, generated("prog.nas")},
      {"prog.c", "prog.c", {"prog.c", "prog.nas", "prog.wrk"}, generated("prog.nas")},
      {"prog.c.txt", "prog.c.txt", {"prog.c.txt", "prog.nas", "prog.wrk"}, generated("prog.nas")},
      {"sub.dir/prog.c", "sub.dir/prog.c", {"sub.dir", "sub.nas", "sub.wrk"}, generated("sub.nas")},
      {"prog.c", "./prog.c", {".nas", ".wrk", "prog.c"}, generated(".nas")},
      {b62 + ".c", b62 + ".c", {b62 + ".c", b62 + ".n", b62 + ".w"}, generated(b62 + ".n")},
  };
  for (const NameCase& c : cases) {
    Sandbox box;
    ::mkdir(box.path("sub.dir").c_str(), 0755);
    box.write(c.source, kLoop);
    RunResult r = box.run({"-v", "-w", c.arg});
    EXPECT_EQ(r.out, c.out) << c.arg;
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::string> files = box.files();
    if (c.source.find('/') != std::string::npos)
      EXPECT_EQ(box.read(c.source), kLoop);
    else
      files.erase(std::remove(files.begin(), files.end(), "sub.dir"), files.end());
    EXPECT_EQ(files, c.files) << c.arg;
  }
}

TEST(RunControl, NameCutTo64Characters) {
  Sandbox box;
  const std::string base(60, 'n');
  box.write(base + ".c", kLoop);
  RunResult r = box.run({"-v", base + ".cxxxxxxxxxxx"});  // 72 characters, cut to 64
  EXPECT_EQ(r.out, "'fopen' error 02\n" + kNoSource);
  box.write(base + ".cxx", kLoop);
  r = box.run({"-v", base + ".cxxxxxxxxxxx"});
  EXPECT_EQ(r.out, generated(base + ".nas"));
}

// A derived name that is the source itself must not truncate the source.
TEST(RunControl, WorkfileNameThatIsTheSource) {
  Sandbox box;
  const std::string name(64, 'a');
  box.write(name, kLoop);
  RunResult r = box.run({name + "zzzzzz"});  // cut to the 64-character name
  EXPECT_EQ(r.out, kStart + "'creat' error 17\nWorkfile cannot be created\n" + kAbnormal);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read(name), kLoop);
  EXPECT_EQ(box.files(), std::vector<std::string>{name});

  Sandbox other;
  other.write("prog.wrk", kLoop);
  r = other.run({"-v", "prog.wrk"});
  EXPECT_EQ(r.out, "'creat' error 17\nWorkfile cannot be created\n");
  EXPECT_EQ(other.read("prog.wrk"), kLoop);
}

TEST(RunControl, WorkfileNameThatIsTheSourceUnderAnotherName) {
  Sandbox box;
  box.write("prog.c", kLoop);
  ASSERT_EQ(::symlink("prog.c", box.path("prog.wrk").c_str()), 0);
  RunResult r = box.run({"-v", "prog.c"});
  EXPECT_EQ(r.out, "'creat' error 17\nWorkfile cannot be created\n");
  EXPECT_EQ(box.read("prog.c"), kLoop);
}

TEST(RunControl, OutputNameThatIsTheSourceOrTheWorkfile) {
  Sandbox box;
  box.write("prog.nas", kLoop);
  RunResult r = box.run({"-v", "prog.nas"});
  EXPECT_EQ(r.out, "'creat' error 17\nOutput file cannot be created\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read("prog.nas"), kLoop);

  // With a base of 63 characters the fields leave room for the '.' alone, so
  // the source, the workfile and the output would all be one name.
  Sandbox wide;
  const std::string base(63, 'c');
  wide.write(base + ".", kLoop);
  r = wide.run({base + ".c"});  // cut to the 64 characters of the file's name
  EXPECT_EQ(r.out, kStart + "'creat' error 17\nWorkfile cannot be created\n" + kAbnormal);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(wide.read(base + "."), kLoop);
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
  EXPECT_EQ(r.exit_code, 0);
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
