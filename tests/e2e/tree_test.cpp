// Whole runs over several sources: files and directories, the output
// directory of -o, parallel runs of -j, the progress line, --help and
// --version, and the hint to -m.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {


const std::string kNoSource = "Source file could not be opened\n";
const std::string kMissing = "'fopen' error 02\n" + kNoSource;

// Sources and their drawings at -p40 -x. The ';' that ends a body without
// braces ends the loop and is not drawn (as the else of kIfElse shows).
const std::string kLoop = "while (a) x++;\n";
const std::vector<std::string> kLoopRows = {
    "  +---------------------------------+",
    "  | while  (a)                      |",
    "  |  +------------------------------+",
    "  |  | x++                          |",
    "  +--+------------------------------+",
};
const std::string kIfElse = "if (a) x; else y;\n";
const std::vector<std::string> kIfElseRows = {
    "  +---------------------------------+",
    "  | if  (a)                         |",
    "  +-T--------------+-F--------------+",
    "  | x;             | y              |",
    "  +----------------+----------------+",
};
const std::string kOpen = "{\n";
const std::string kOpenLine = "1 : '{ (Begin)' structure not completed\n";
const std::string kNoStructure = "int x;\n";
const std::string kNoStructureLine = "No structure statement encountered\n";

// The console of a run without -v: its lines between the start line and
// the closing line.
std::string framed(const std::string& lines, bool drawn) {
  return kStart + lines + (drawn ? kNormalEnd : kAbnormal);
}

void make_dirs(const Sandbox& box, const std::string& name) {
  std::filesystem::create_directories(box.path(name));
}

TEST(Tree, SeveralFilesAreRunsOfTheirOwnInTheOrderGiven) {
  Sandbox box;
  box.write("b.c", kIfElse);
  box.write("a.c", kLoop);
  box.write("open.c", kOpen);
  RunResult r = box.run({"-x", "b.c", "open.c", "missing.c", "a.c", "-p40"});
  EXPECT_EQ(r.out, framed(generated("b.nas"), true) + failed_source("open.c", 4) +
                       framed(kOpenLine, false) + failed_source("missing.c", 2) + framed(kMissing, false) +
                       framed(generated("a.nas"), true));
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"a.c", "a.nas", "b.c", "b.nas", "open.c"}));
  EXPECT_EQ(box.read("a.nas"), drawing(kLoopRows, false));
  EXPECT_EQ(box.read("b.nas"), drawing(kIfElseRows, false));
}

struct StatusCase {
  std::vector<std::string> sources;
  int exit_code;
};

// 0 when every source gave a drawing, otherwise the highest exit code.
TEST(Tree, ExitStatusIsTheHighestOfTheSources) {
  const StatusCase cases[] = {
      {{"a.c", "b.c"}, 0},
      {{"a.c", "missing.c"}, 2},
      {{"none.c", "a.c"}, 3},
      {{"missing.c", "none.c", "open.c", "a.c"}, 4},
  };
  for (const StatusCase& c : cases) {
    Sandbox box;
    box.write("a.c", kLoop);
    box.write("b.c", kIfElse);
    box.write("none.c", kNoStructure);
    box.write("open.c", kOpen);
    std::vector<std::string> args = {"-v"};
    args.insert(args.end(), c.sources.begin(), c.sources.end());
    EXPECT_EQ(box.run(args).exit_code, c.exit_code) << c.sources[1];
  }
}

// A directory stands for its .c files below it, in byte order of their
// paths ('-' < '.' < '/'), links to directories not followed; headers and
// other files are not taken, and an empty directory below is passed over.
TEST(Tree, DirectoriesStandForTheirCSources) {
  Sandbox box;
  write_in_dirs(box, "src/a.c", kLoop);
  write_in_dirs(box, "src/a-b/z.c", kIfElse);
  write_in_dirs(box, "src/a/y.c", kNoStructure);
  write_in_dirs(box, "src/deep/er/c.c", kLoop);
  box.write("src/a.h", kLoop);
  box.write("src/notes.txt", kLoop);
  box.write("src/c.cpp", kLoop);
  make_dirs(box, "src/empty");
  write_in_dirs(box, "other/o.c", kLoop);
  ASSERT_EQ(::symlink("../other", box.path("src/link").c_str()), 0);
  ASSERT_EQ(::symlink("a.c", box.path("src/same.c").c_str()), 0);
  RunResult r = box.run({"-v", "-x", "-p40", "src"});
  EXPECT_EQ(r.out, generated("src/a-b/z.nas") + generated("src/a.nas") + failed_source("src/a/y.c", 3) +
                       kNoStructureLine + generated("src/deep/er/c.nas") + generated("src/same.nas"));
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(box.read("src/a-b/z.nas"), drawing(kIfElseRows, false));
  EXPECT_EQ(box.read("src/a/y.nas"), "");
  EXPECT_EQ(box.read("src/same.nas"), drawing(kLoopRows, false));
  EXPECT_FALSE(box.exists("other/o.nas"));
  EXPECT_FALSE(box.exists("src/notes.nas"));

  // a link to a directory that is given is followed
  r = box.run({"-v", "-x", "-p40", "src/link/"});
  EXPECT_EQ(r.out, generated("src/link/o.nas"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read("other/o.nas"), drawing(kLoopRows, false));
}

TEST(Tree, DirectoryWithoutCSources) {
  Sandbox box;
  make_dirs(box, "empty/sub");
  box.write("empty/x.h", kLoop);
  box.write("a.c", kLoop);
  RunResult r = box.run({"-v", "-x", "-p40", "empty", "a.c"});
  EXPECT_EQ(r.out, "No C source below 'empty'\n" + generated("a.nas"));
  EXPECT_EQ(r.exit_code, 3);
  // one directory alone is a tree too
  r = box.run({"empty/sub"});
  EXPECT_EQ(r.out, "No C source below 'empty/sub'\n");
  EXPECT_EQ(r.exit_code, 3);
}

// A directory that cannot be read gets the system error line in its place
// and a line that names it; the others are drawn.
TEST(Tree, DirectoryThatCannotBeRead) {
  Sandbox box;
  write_in_dirs(box, "src/a.c", kLoop);
  write_in_dirs(box, "src/locked/l.c", kLoop);
  write_in_dirs(box, "src/z.c", kIfElse);
  ASSERT_EQ(::chmod(box.path("src/locked").c_str(), 0), 0);
  RunResult r = run_without_permission_override(box, {"-v", "-x", "-p40", "-oout", "src"});
  ::chmod(box.path("src/locked").c_str(), 0755);
  if (r.exit_code == kCannotPrepare) GTEST_SKIP() << "cannot give up the capabilities that pass over permission bits here";
  EXPECT_EQ(r.out, generated("out/src/a.nas") + "'opendir' error 13\n" +
                       "Directory 'src/locked' cannot be read\n" + generated("out/src/z.nas"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(box.read("out/src/z.nas"), drawing(kIfElseRows, false));
}

struct OutputDirCase {
  const char* name;
  std::vector<std::string> args;  // after -v -x -p40
  std::string out;
  std::vector<std::string> drawn;  // the drawings of kLoop written
};

// -o puts every derived file under the directory, by the source's path
// without a leading '/' and without '.' and '..' components.
TEST(Tree, OutputDirectory) {
  const OutputDirCase cases[] = {
      {"relative", {"-oout", "src/a/x.c", "./lib/x.c"},
       generated("out/src/a/x.nas") + generated("out/lib/x.nas"),
       {"out/src/a/x.nas", "out/lib/x.nas"}},
      {"dot dot", {"-o=out/", "src/../lib/x.c", "src/a/../../src/a/x.c"},
       generated("out/lib/x.nas") + generated("out/src/a/x.nas"),
       {"out/lib/x.nas", "out/src/a/x.nas"}},
      {"a directory", {"-oout", "src"}, generated("out/src/a/x.nas"), {"out/src/a/x.nas"}},
      {"one file, in this process", {"-oout/d", "lib/x.c"}, generated("out/d/lib/x.nas"),
       {"out/d/lib/x.nas"}},
      {"the same outputs twice", {"-oout", "lib/x.c", "src/../lib/x.c"},
       generated("out/lib/x.nas") +
           "'src/../lib/x.c' not drawn: 'out/lib/x.nas' is the drawing of 'lib/x.c'\n",
       {"out/lib/x.nas"}},
      // under -o, sources whose bases are one take their whole names; a
      // second spelling of one of them is still not drawn
      {"one base, two sources", {"-oout", "lib/x.c", "lib/x.h", "./lib/x.c"},
       generated("out/lib/x.c.nas") + generated("out/lib/x.h.nas") +
           "'./lib/x.c' not drawn: 'out/lib/x.c.nas' is the drawing of 'lib/x.c'\n",
       {"out/lib/x.c.nas"}},
      {"the same base beside the source", {"lib/x.c", "lib/x.h", "./lib/x.c"},
       generated("lib/x.nas") + "'lib/x.h' not drawn: 'lib/x.nas' is the drawing of 'lib/x.c'\n" +
           "'./lib/x.c' not drawn: './lib/x.nas' is the drawing of 'lib/x.c'\n",
       {"lib/x.nas"}},
  };
  for (const OutputDirCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    write_in_dirs(box, "src/a/x.c", kLoop);
    write_in_dirs(box, "lib/x.c", kLoop);
    box.write("lib/x.h", kIfElse);
    std::vector<std::string> args = {"-v", "-x", "-p40"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = box.run(args);
    EXPECT_EQ(r.out, c.out);
    bool clash = c.out.find("not drawn") != std::string::npos;
    EXPECT_EQ(r.exit_code, clash ? 2 : 0);
    for (const std::string& name : c.drawn)
      EXPECT_EQ(box.read(name), drawing(kLoopRows, false)) << name;
    EXPECT_EQ(box.read("lib/x.c"), kLoop);
    EXPECT_EQ(box.read("lib/x.h"), kIfElse);
  }
}

// A directory below -o that is a link out of it is never written through;
// one that stays inside is followed.
TEST(Tree, ALinkOutOfTheOutputDirectoryIsNotFollowed) {
  Sandbox box;
  write_in_dirs(box, "src/a/x.c", kLoop);
  write_in_dirs(box, "elsewhere/kept.txt", "kept\n");
  write_in_dirs(box, "out/inner/kept.txt", "kept\n");
  ASSERT_EQ(::symlink(box.path("elsewhere").c_str(), box.path("out/src").c_str()), 0);
  RunResult r = box.run({"-v", "-x", "-p40", "-oout", "src/a/x.c"});
  EXPECT_EQ(r.out, "Output directory 'out/src' is a link out of 'out': nothing written there\n"
                   "Output file cannot be created\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(tree(box), (std::vector<std::string>{"elsewhere", "elsewhere/kept.txt", "out",
                                                 "out/inner", "out/inner/kept.txt", "out/src",
                                                 "src", "src/a", "src/a/x.c"}));
  ASSERT_EQ(::unlink(box.path("out/src").c_str()), 0);
  ASSERT_EQ(::symlink("inner", box.path("out/src").c_str()), 0);
  r = box.run({"-v", "-x", "-p40", "-oout", "src/a/x.c"});
  EXPECT_EQ(r.out, generated("out/src/a/x.nas"));
  EXPECT_EQ(box.read("out/inner/a/x.nas"), drawing(kLoopRows, false));
}

// An absolute source goes under the directory by its whole path; the
// workfile (-w) and the picture (-g) go there too, and the source's
// directory stays as it was.
TEST(Tree, OutputDirectoryTakesEveryDerivedFile) {
  Sandbox box;
  write_in_dirs(box, "src/x.c", kLoop);
  std::string source = box.path("src/x.c");
  std::string under = "abs" + box.dir() + "/src/x";
  RunResult r = box.run({"-x", "-p40", "-w", "-g", "-o" + box.path("abs"), source});
  EXPECT_EQ(r.out, framed(generated(box.path(under + ".nas")), true));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read(under + ".nas"), drawing(kLoopRows, false));
  EXPECT_TRUE(box.exists(under + ".wrk"));
  EXPECT_TRUE(box.exists(under + ".svg"));
  EXPECT_EQ(tree(box).front(), "abs");
  EXPECT_EQ(tree(box).back(), "src/x.c");
  EXPECT_FALSE(box.exists("src/x.nas") || box.exists("src/x.wrk") || box.exists("src/x.svg"));
}

// A directory of the outputs that cannot be made (a file stands in its
// place) or written: the system error line, exit code 2, the others go on.
TEST(Tree, OutputDirectoryThatCannotBeMade) {
  Sandbox box;
  write_in_dirs(box, "src/x.c", kLoop);
  write_in_dirs(box, "lib/y.c", kIfElse);
  make_dirs(box, "out");
  box.write("out/src", "a file");
  RunResult r = box.run({"-x", "-p40", "-oout", "src/x.c", "lib/y.c"});
  EXPECT_EQ(r.out, failed_source("src/x.c", 2) +
                       framed("'mkdir' error 20\nOutput file cannot be created\n", false) +
                       framed(generated("out/lib/y.nas"), true));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(box.read("out/src"), "a file");
  EXPECT_EQ(box.read("out/lib/y.nas"), drawing(kIfElseRows, false));

  r = box.run({"-v", "-x", "-p40", "-oout/src/deeper", "lib/y.c"});
  EXPECT_EQ(r.out, "'mkdir' error 20\nOutput file cannot be created\n");
  EXPECT_EQ(r.exit_code, 2);
}

TEST(Tree, OutputDirectoryThatCannotBeWritten) {
  Sandbox box;
  write_in_dirs(box, "src/x.c", kLoop);
  write_in_dirs(box, "lib/y.c", kIfElse);
  make_dirs(box, "out/src");
  ::chmod(box.path("out").c_str(), 0777);
  ::chmod(box.path("out/src").c_str(), 0555);
  RunResult r = run_without_permission_override(box, {"-v", "-x", "-p40", "-oout", "src/x.c", "lib/y.c"});
  if (r.exit_code == kCannotPrepare) GTEST_SKIP() << "cannot give up the capabilities that pass over permission bits here";
  EXPECT_EQ(r.out, failed_source("src/x.c", 2) + "'creat' error 13\nWorkfile cannot be created\n" +
                       generated("out/lib/y.nas"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(box.read("out/lib/y.nas"), drawing(kIfElseRows, false));
}

// Parallel runs: the same console, exit code and files as one at a time.
TEST(Tree, ParallelRunsGiveWhatOneAtATimeGives) {
  const std::string sources[] = {kLoop, kIfElse, kOpen, kNoStructure};
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    std::string name = "src/s" + std::to_string(100 + i);
    const std::string lines[] = {generated(name + ".nas"), generated(name + ".nas"), kOpenLine,
                                 kNoStructureLine};
    const int codes[] = {0, 0, 4, 3};
    if (codes[i % 4] != 0) expected += failed_source(name + ".c", codes[i % 4]);
    expected += framed(lines[i % 4], i % 4 != 2);  // no structure ends normally
  }
  for (const char* jobs : {"-j1", "-j3", "-j", "-j999"}) {
    SCOPED_TRACE(jobs);
    Sandbox box;
    for (int i = 0; i < 40; ++i)
      write_in_dirs(box, "src/s" + std::to_string(100 + i) + ".c", sources[i % 4]);
    RunResult r = box.run({jobs, "-x", "-p40", "src"});
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.exit_code, 4);
    for (int i = 0; i < 40; i += 4) {
      std::string name = "src/s" + std::to_string(100 + i);
      EXPECT_EQ(box.read(name + ".nas"), drawing(kLoopRows, false));
      EXPECT_EQ(box.read("src/s" + std::to_string(101 + i) + ".nas"), drawing(kIfElseRows, false));
      EXPECT_FALSE(box.exists("src/s" + std::to_string(102 + i) + ".nas"));
      EXPECT_EQ(box.read("src/s" + std::to_string(103 + i) + ".nas"), "");
    }
    EXPECT_EQ(tree(box).size(), 41u + 30u);  // src, the sources, 30 drawings
  }
}

// Kills the run that reads the named pipe: opens its writing end, which
// lets the reader's open return and then leaves it waiting for bytes, and
// kills the other process that holds the pipe open.
std::thread killer_of_reader(const std::string& fifo) {
  return std::thread([fifo] {
    int writer = ::open(fifo.c_str(), O_WRONLY);
    std::string own = std::to_string(::getpid());
    for (int tries = 0; writer >= 0 && tries < 1000; ++tries) {
      std::error_code ec;
      for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
        // only the numbered entries are processes ("self" is this one)
        std::string pid = proc.path().filename().string();
        if (pid == own || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code fd_ec;
        for (const auto& fd : std::filesystem::directory_iterator(proc.path() / "fd", fd_ec)) {
          std::error_code link_ec;
          if (std::filesystem::read_symlink(fd.path(), link_ec) != fifo) continue;
          ::kill(std::atoi(pid.c_str()), SIGKILL);
          ::close(writer);
          return;
        }
      }
      ::usleep(10000);
    }
    if (writer >= 0) ::close(writer);
  });
}

// A run ended by a signal (here SIGKILL, from outside, while it waits for
// its source) is that source's failure with exit code 255, and so is one
// that ends itself from inside a phase (an output past the limit of file
// size: the write fails); the rest are drawn.
TEST(Tree, RunThatEndsEarly) {
  for (bool killed : {true, false}) {
    Sandbox box;
    box.write("a.c", kLoop);
    if (killed) {
      ASSERT_EQ(::mkfifo(box.path("big.c").c_str(), 0600), 0);
    } else {
      box.write("big.c", repeat("x = 1;\n", 400) + kLoop);
    }
    box.write("c.c", kIfElse);
    std::thread killer = killed ? killer_of_reader(box.path("big.c")) : std::thread();
    RunResult r = box.run_prepared({"-v", "-x", "-p40", "-j2", "a.c", "big.c", "c.c"}, [killed] {
      struct rlimit limit = {4096, 4096};
      if (!killed && ::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(kCannotPrepare);
    });
    if (killer.joinable()) killer.join();
    if (r.exit_code == kCannotPrepare) GTEST_SKIP() << "cannot limit the file size here";
    std::string line = killed ? "Run of 'big.c' ended by signal 9 (Killed)\n" : "'write-1' error 27\n";
    EXPECT_EQ(r.out, generated("a.nas") + failed_source("big.c", 255) + line + generated("c.nas"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(box.read("a.nas"), drawing(kLoopRows, false));
    EXPECT_EQ(box.read("c.nas"), drawing(kIfElseRows, false));
  }
}

// Options apply to every source wherever they stand; behind "--" every
// argument is a path.
TEST(Tree, OptionsAndPaths) {
  Sandbox box;
  box.write("a.c", kLoop);
  box.write("-b.c", kIfElse);
  RunResult r = box.run({"a.c", "-v", "-x", "--", "-b.c", "-p40"});
  EXPECT_EQ(r.out, generated("a.nas") + generated("-b.nas") + failed_source("-p40", 2) + kMissing);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(box.read("-b.nas").size(), 5u * 162u);  // -p40 was a path
  r = box.run({"-x", "a.c", "--", "-b.c", "-v", "-p40"});
  EXPECT_EQ(r.out, framed(generated("a.nas"), true) + framed(generated("-b.nas"), true) +
                       failed_source("-v", 2) + framed(kMissing, false) + failed_source("-p40", 2) +
                       framed(kMissing, false));
  EXPECT_EQ(r.exit_code, 2);
}

TEST(Tree, InvalidValuesOfTheNewOptions) {
  for (const char* arg : {"-j0", "-j1000", "-j2x", "-j-1", "-o", "-o=", "--bogus", "---"}) {
    Sandbox box;
    box.write("a.c", kLoop);
    RunResult r = box.run({"a.c", "b.c", arg});
    EXPECT_EQ(r.out, "Invalid parameter '" + std::string(arg) + "'\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(box.files(), std::vector<std::string>{"a.c"});
  }
}

// --help: the usage with every option, one line each, and where the
// manual is; --version: the name and version. Both end at once, exit 0.
TEST(Tree, HelpAndVersion) {
  Sandbox box;
  box.write("a.c", kLoop);
  RunResult r = box.run({"a.c", "--help", "-q"});
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::string> text = lines(r.out);
  ASSERT_GT(text.size(), 20u);
  EXPECT_EQ(text.front(), "Usage: kelt [OPTION]... PATH...");
  EXPECT_EQ(text.back(), "The manual: man kelt (in the source tree: man -l man/kelt.1).");
  const char* const options[] = {"-b<", "-c ", "-e<", "-ea<", "-er<", "-f<", "-g ", "-j[",
                                 "-k,", "-kc,", "-ks ", "-l ", "-m ", "-o<", "-p<", "-s ", "-t,",
                                 "-tf,", "-ts ", "-v ", "-w ", "-x ", "-- ", "--help ", "--version "};
  for (const char* option : options) {
    bool listed = false;
    for (const std::string& line : text)
      listed = listed || (line.starts_with("  -") &&
                          (" " + line).find(" " + std::string(option)) != std::string::npos);
    EXPECT_TRUE(listed) << option;
  }
  for (const std::string& line : text) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_EQ(box.files(), std::vector<std::string>{"a.c"});

  r = box.run({"--version"});
  EXPECT_EQ(r.out, "kelt 2.13\n");
  EXPECT_EQ(r.exit_code, 0);
  // the version the start line names
  EXPECT_NE(kStart.find("Version 2.13 "), std::string::npos);
}

struct HintCase {
  const char* name;
  std::string source;
  std::vector<std::string> options;
  std::string out;  // besides -v
  bool hint;
};

// Without -m, a structure left open in a source with '//' or a line that
// begins with '#' gets one line on standard error; standard output stays.
TEST(Tree, HintToModernC) {
  const std::string kHint =
      "kelt: prog.c holds // comments or # lines: -m reads modern C and may draw it\n";
  const std::string kLineTwoOpen = "2 : '{ (Begin)' structure not completed\n";
  const HintCase cases[] = {
      {"line comment", "// note\n{\n", {}, kLineTwoOpen, true},
      {"directive", "#include <x.h>\n{\n", {}, kLineTwoOpen, true},
      {"directive behind blanks", " \t#define X 1\n{\n", {}, kLineTwoOpen, true},
      {"no such line", "a = b / c; d = '#';\n{\n", {}, kLineTwoOpen, false},
      {"with -m", "// note\n{\n", {"-m"}, kLineTwoOpen, false},
      {"drawn", "// note\nwhile (a) x++;\n", {}, kGenerated, false},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("prog.c", c.source);
    std::vector<std::string> args = {"-v", "-x", "-p40", "prog.c"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = box.run_prepared(args, [] {});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.hint ? kHint : "");
  }
}

// Runs kelt with standard error, and standard output too when both, on a
// pseudo-terminal; what the terminal was sent.
std::string run_on_terminal(const Sandbox& box, const std::vector<std::string>& args, bool both,
                            RunResult& r) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no terminal";
  std::string slave = ::ptsname(master);
  r = box.run_prepared(args, [&slave, both] {
    int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) std::_Exit(kCannotPrepare);
    if (both && ::dup2(fd, STDOUT_FILENO) < 0) std::_Exit(kCannotPrepare);
  });
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string shown;
  char buf[4096];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
    shown.append(buf, static_cast<size_t>(n));
  ::close(master);
  return shown;
}

// The text without every drawing of the progress line: each begins with
// the clearing, and ends where the next one or a console line begins.
std::string without_progress(std::string shown) {
  const std::string clear = "\r\x1b[K";
  for (size_t at; (at = shown.find(clear)) != std::string::npos;) {
    size_t end = at + clear.size();
    if (shown.compare(end, 6, "kelt: ") == 0) end = std::min(shown.find('\r', end), shown.size());
    shown.erase(at, end - at);
  }
  return shown;
}

// Under a pseudo-terminal for standard error, a run over several sources
// shows the progress line, rewritten in place and cleared at the end; when
// standard output is the terminal too, the line makes way for the console
// lines. With standard error on a file there is none.
TEST(Tree, ProgressLineOnATerminalOnly) {
  Sandbox box;
  box.write("a.c", kLoop);
  box.write("b.c", kOpen);
  box.write("c.c", kIfElse);
  const std::vector<std::string> args = {"-v", "-x", "-p40", "a.c", "b.c", "c.c"};
  const std::string console = generated("a.nas") + failed_source("b.c", 4) + kOpenLine + generated("c.nas");
  RunResult r;
  std::string shown = run_on_terminal(box, args, false, r);
  ASSERT_NE(r.exit_code, kCannotPrepare);
  EXPECT_EQ(r.out, console);
  EXPECT_EQ(r.exit_code, 4);
  const std::string clear = "\r\x1b[K";
  const std::string first = "kelt: 0 of 3 sources, 0 drawn, 0 failed, ? left";
  EXPECT_TRUE(shown.starts_with(clear + first)) << shown;
  EXPECT_TRUE(shown.ends_with(clear)) << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
  EXPECT_EQ(without_progress(shown), "");

  // the terminal turns each line feed into CR LF
  shown = run_on_terminal(box, args, true, r);
  EXPECT_EQ(r.exit_code, 4);
  std::string lines_sent;
  for (const std::string& line : lines(console)) lines_sent += line + "\r\n";
  EXPECT_EQ(without_progress(shown), lines_sent) << shown;
  EXPECT_TRUE(shown.ends_with(clear)) << shown;

  int file = ::open(box.path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  r = box.run_prepared({"-v", "a.c", "c.c"}, [file] { ::dup2(file, STDERR_FILENO); });
  ::close(file);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read("err.txt"), "");
}

}  // namespace
}  // namespace kelt::test
