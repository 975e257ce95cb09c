// Runs at the limits: a long source, a long line, deep nesting, many cases,
// hundreds of pages and an output beyond 4 GiB. Each must finish correctly,
// with memory that does not grow with the length of the source. The slow
// ones run only when KELT_LIMITS is set (CI sets it for the plain build).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "e2e/picture.h"

namespace kelt::test {
namespace {

constexpr long kMemoryBoundKb = 64 * 1024;  // generous: a run needs a few MiB
constexpr int64_t kFourGiB = int64_t{4} << 30;

bool slow_runs_wanted() { return std::getenv("KELT_LIMITS") != nullptr; }

// Peak memory of the run. It counts the test process as it was at the fork
// too, which ctest runs afresh for every test. Under the sanitizers it is
// left unchecked: their quarantine keeps every released stack pool for a
// while.
void expect_small_memory(const RunResult& r) {
  testing::Test::RecordProperty("max_rss_kb", std::to_string(r.max_rss_kb));
#if defined(__SANITIZE_ADDRESS__)
  (void)r;
#else
  EXPECT_GT(r.max_rss_kb, 0);
  EXPECT_LT(r.max_rss_kb, kMemoryBoundKb);
#endif
}

// Writes a source piece by piece, so that the test holds no copy of it.
class SourceFile {
 public:
  explicit SourceFile(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {}
  SourceFile& put(const std::string& text, int64_t times = 1) {
    for (int64_t i = 0; i < times; ++i) out_ << text;
    return *this;
  }

 private:
  std::ofstream out_;
};

// What a pass over a drawing of fixed-length lines found.
struct DrawingScan {
  int64_t lines = 0;
  int64_t marked = 0;  // lines that start with the mark
  int64_t size = 0;
  std::vector<std::string> faults;  // the first few
};

bool is_rule(const std::string& line) {
  size_t border = line.size() - 4;
  if (line.compare(0, 3, "  +") != 0 || line[border] != '+') return false;
  return line.find_first_not_of("-+", 2) == border + 1;
}

// Reads the output line by line: the start and end controls, every line of
// line_len bytes ending in a border, a blank, CR and LF, the first and the
// last line a rule.
DrawingScan scan_drawing(const std::string& path, int64_t line_len, const std::string& mark) {
  DrawingScan scan;
  auto fault = [&](const std::string& what) {
    if (scan.faults.size() < 5) scan.faults.push_back(what);
  };
  std::ifstream in(path, std::ios::binary);
  char control = 0;
  if (!in.get(control) || control != '\x0f') fault("no start control");
  std::string line(static_cast<size_t>(line_len), '\0');
  std::string last;
  while (in.read(line.data(), line_len)) {
    ++scan.lines;
    std::string end = line.substr(line.size() - 4);
    if (end != "| \r\n" && end != "+ \r\n") fault("line " + std::to_string(scan.lines) + " ends badly");
    if (scan.lines == 1 && !is_rule(line)) fault("first line is no rule");
    if (line.compare(0, mark.size(), mark) == 0) ++scan.marked;
    last.swap(line);
    line.resize(static_cast<size_t>(line_len));
  }
  if (!is_rule(last)) fault("last line is no rule");
  if (in.gcount() != 1 || line[0] != '\x12') fault("no end control after the last line");
  scan.size = 1 + scan.lines * line_len + in.gcount();
  return scan;
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The drawing of n loops 'while (a) { x = 1; }' one after another on one
// page of 162 columns: the opening rule, then per loop its label, the rule
// across the body, the body's line and the rule below the loop.
std::string loops_drawing(int64_t n) {
  auto line = [](const std::string& s, char fill, char border) {
    return s + std::string(158 - s.size(), fill) + border + " \r\n";
  };
  std::string loop = line("  | while  (a)", ' ', '|') + line("  |  +", '-', '+') +
                     line("  |  | x = 1;", ' ', '|') + line("  +--+", '-', '+');
  std::string out = "\x0f" + line("  +", '-', '+');
  for (int64_t i = 0; i < n; ++i) out += loop;
  return out + "\x12";
}

// Compares without printing megabytes on a mismatch.
void expect_same_bytes(const std::string& actual, const std::string& expected) {
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  EXPECT_TRUE(actual == expected) << "sizes " << actual.size() << " and " << expected.size()
                                  << ", first difference at byte " << at;
}

// 100 MiB of source: loops whose every line is indented by 1000 blanks.
TEST(Limits, SourceOf100MiB) {
  if (!slow_runs_wanted()) GTEST_SKIP() << "slow: set KELT_LIMITS=1 to run it";
  const std::string pad(1000, ' ');
  const std::string loop = pad + "while (a) {\n" + pad + "x = 1;\n" + pad + "}\n";  // 3021 bytes
  const int64_t loops = 34711;  // 104,861,931 bytes
  Sandbox box;
  SourceFile(box.path("prog.c")).put(loop, loops);
  RunResult r = box.run({"-v", "prog.c"});
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  expect_small_memory(r);
  expect_same_bytes(read_whole(box.path("prog.nas")), loops_drawing(loops));
  EXPECT_EQ(box.files(), (std::vector<std::string>{"prog.c", "prog.nas"}));
}

// The same source with -g: the picture is written as the drawing goes, in
// the same small memory, and the drawing stays as it is.
TEST(Limits, SourceOf100MiBWithPicture) {
  if (!slow_runs_wanted()) GTEST_SKIP() << "slow: set KELT_LIMITS=1 to run it";
  const std::string pad(1000, ' ');
  const std::string loop = pad + "while (a) {\n" + pad + "x = 1;\n" + pad + "}\n";
  const int64_t loops = 34711;
  Sandbox box;
  SourceFile(box.path("prog.c")).put(loop, loops);
  RunResult r = box.run({"-v", "-g", "prog.c"});
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  expect_small_memory(r);
  expect_same_bytes(read_whole(box.path("prog.nas")), loops_drawing(loops));
  EXPECT_EQ(picture_fault(read_xml(read_whole(box.path("prog.svg")))), "");
}

// One line of 10 MB: the same loops, with runs of blanks between their
// tokens and no line end but the last. The line is read in pieces of 1999
// characters, each a line of its own; a loop takes three pieces exactly,
// and its tokens stand apart from the piece boundaries, so that every
// boundary falls into a run of blanks, as a line end would.
TEST(Limits, SingleLineOf10MB) {
  auto blanks = [](size_t n) { return std::string(n, ' '); };
  // "x = 1;" at 2500, "}" at 4500, boundaries at 1999 and 3998
  const std::string loop =
      "while (a) {" + blanks(2489) + "x = 1;" + blanks(1994) + "}" + blanks(1496);  // 5997 bytes
  const int64_t loops = 1668;  // 10,002,996 bytes and the line end
  Sandbox box;
  SourceFile(box.path("prog.c")).put(loop, loops).put("\n");
  RunResult r = box.run({"-v", "prog.c"});
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  expect_small_memory(r);
  expect_same_bytes(read_whole(box.path("prog.nas")), loops_drawing(loops));
}

// The most bytes the workfile and the drawing may each hold: 256 MiB and 64
// times the size of a regular source besides.
int64_t file_bound_for(int64_t source_size) { return (int64_t{256} << 20) + 64 * source_size; }

// A switch of 10,000 cases, one of them 100,000 lines long: 440 KB of source
// that would draw 80,000 columns by 100,000 lines, 8 GB. The drawing stops at
// its bound, as a write beyond a file-size limit does.
TEST(Limits, WideAndLongDrawingStopsAtItsBound) {
  if (!slow_runs_wanted()) GTEST_SKIP() << "slow: set KELT_LIMITS=1 to run it";
  Sandbox box;
  {
    SourceFile source(box.path("prog.c"));
    source.put("switch (a) {\ncase 0:\n").put("x;\n", 100000);
    for (int i = 1; i < 10000; ++i) source.put("case " + std::to_string(i) + ": y;\n");
    source.put("}\n");
  }
  int64_t bound = file_bound_for(static_cast<int64_t>(read_whole(box.path("prog.c")).size()));
  RunResult r = box.run({"-v", "-x", "prog.c"});
  EXPECT_EQ(r.out, "Structogramm file passes its bound of " + std::to_string(bound) + " bytes\n");
  EXPECT_EQ(r.exit_code, 255);
  // the drawing is written under a temporary name and never renamed into
  // place: a failed run leaves no drawing where there was none
  EXPECT_EQ(box.files(), std::vector<std::string>{"prog.c"});
}

// A source that does not end (a pipe whose writer goes on for ever) ends the
// run when the workfile passes its bound, 256 MiB for a source that is not a
// regular file; no drawing is written.
TEST(Limits, EndlessSourceStopsAtTheWorkfileBound) {
  if (!slow_runs_wanted()) GTEST_SKIP() << "slow: set KELT_LIMITS=1 to run it";
  Sandbox box;
  ASSERT_EQ(::mkfifo(box.path("prog.c").c_str(), 0600), 0);
  // the writer learns that the run is gone from a failed write, not a signal
  auto was = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    int fd = ::open(box.path("prog.c").c_str(), O_WRONLY | O_CLOEXEC);
    const std::string lines = repeat("x = 1;\n", 8192);
    while (fd >= 0 && ::write(fd, lines.data(), lines.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
  });
  RunResult r = box.run({"-v", "-x", "prog.c"});
  writer.join();
  std::signal(SIGPIPE, was);
  EXPECT_EQ(r.out, "Workfile passes its bound of " + std::to_string(file_bound_for(0)) + " bytes\n");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(box.files(), std::vector<std::string>{"prog.c"});
}

// Nested blocks add neither width nor rules: 100,000 of them around one
// statement draw as one block '{ x; }' does.
TEST(Limits, HundredThousandNestedBlocks) {
  const int64_t depth = 100000;
  Sandbox box;
  SourceFile(box.path("prog.c")).put("{\n", depth).put("x;\n").put("}\n", depth);
  RunResult r = box.run({"-v", "-x", "-p40", "prog.c"});
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  expect_small_memory(r);
  EXPECT_EQ(box.read("prog.nas"), drawing({
                                      "  +---------------------------------+",
                                      "  | x;                              |",
                                      "  +---------------------------------+",
                                  }, false));
}

// The parts of a run keep their buffers (a megabyte for the drawing's lines
// alone) off the stack: under a stack limit of 512 KiB a source is drawn,
// picture and all, as without one.
TEST(Limits, SmallStackDrawsAsAnyOther) {
  Sandbox box;
  box.write("prog.c", "int f(void) {\n  while (a) { if (b) x = 1; else y = 2; }\n}\n");
  const std::vector<std::string> args{"-x", "-g", "-p40", "prog.c"};
  RunResult plain = box.run(args);
  ASSERT_EQ(plain.exit_code, 0);
  std::string nas = box.read("prog.nas");
  std::string svg = box.read("prog.svg");
  ASSERT_EQ(::unlink(box.path("prog.nas").c_str()) | ::unlink(box.path("prog.svg").c_str()), 0);
  RunResult small = box.run_prepared(args, [] {
    struct rlimit limit = {512 * 1024, 512 * 1024};
    ::setrlimit(RLIMIT_STACK, &limit);
  });
  EXPECT_EQ(small.exit_code, 0);
  EXPECT_EQ(small.out, plain.out);
  EXPECT_EQ(box.read("prog.nas"), nas);
  EXPECT_EQ(box.read("prog.svg"), svg);
}

// Workfile records as decode_workfile shows them, with the records that
// continue a text joined to it: the writer cuts a long text into records of
// its buffer's size.
std::vector<std::string> joined_records(const std::string& bytes) {
  std::vector<std::string> joined;
  const std::string more = "text+ '";
  for (const std::string& r : decode_workfile(bytes)) {
    if (r.compare(0, more.size(), more) == 0 && !joined.empty()) {
      joined.back().pop_back();
      joined.back() += r.substr(more.size());
    } else {
      joined.push_back(r);
    }
  }
  return joined;
}

// With -m, #if groups are counted past 16 bits, read and skipped: 65,536
// nested groups around an #else, and as many nested in its skipped branch
// around an open brace, all end at their #endif lines, so that the block
// behind them is the only structure. Memory does not grow with the depth.
TEST(Limits, DeepConditionalGroups) {
  const int64_t depth = 65536;
  Sandbox box;
  SourceFile(box.path("prog.c"))
      .put("#if A\n", depth)
      .put("#else\n")
      .put("#if B\n", depth)
      .put("while (a) {\n")
      .put("#endif\n", 2 * depth)
      .put("{ x; }\n");
  RunResult r = box.run({"-v", "-w", "-m", "prog.c"});
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  expect_small_memory(r);
  std::vector<std::string> records = joined_records(box.read("prog.wrk"));
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0], "struct root link=-1 i=0 b=1 e=0");
  EXPECT_EQ(records[1].substr(0, 18), "text '#if A\\n#if A");
  EXPECT_EQ(records[1].substr(records[1].size() - 17), "#endif\\n#endif\\n'");
  EXPECT_EQ(std::vector<std::string>(records.begin() + 2, records.end()),
            std::vector<std::string>({"struct block_beg link=0 i=0 b=1 e=0", "text 'x; '",
                                      "element 2 block_beg block_end", "end"}));
}

struct WideCase {
  const char* name;
  std::vector<std::string> options;
  int64_t line_len;  // pages of the width plus 6 columns, times the page width
};

// A switch of 10,000 cases, each a block wide: 80,000 columns need 494
// pages of 162; at -b20 200,000 columns need 201 pages of 999. Beyond 10
// pages the drawing is not split. Every case's text, its label and the
// statement, has its line.
const WideCase kWide[] = {
    {"Cases10000", {}, 494 * 162},
    {"Pages201At999", {"-p999", "-b20"}, 201 * 999},
};

class WideDrawings : public testing::TestWithParam<WideCase> {};

TEST_P(WideDrawings, FinishWithEveryLineWhole) {
  const WideCase& c = GetParam();
  Sandbox box;
  SourceFile(box.path("prog.c")).put("switch (a) {\n").put("case 1: x;\n", 10000).put("}\n");
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"-v", "prog.c"});
  RunResult r = box.run(args);
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  expect_small_memory(r);
  DrawingScan scan = scan_drawing(box.path("prog.nas"), c.line_len, "  | switch  (a)");
  EXPECT_EQ(scan.faults, std::vector<std::string>{});
  EXPECT_EQ(scan.marked, 1);
  std::string nas = box.read("prog.nas");
  int64_t statements = 0;
  for (size_t at = 0; (at = nas.find("| 1: x; ", at)) != std::string::npos; at += 8) ++statements;
  EXPECT_EQ(statements, 10000);
  EXPECT_EQ(box.files(), (std::vector<std::string>{"prog.c", "prog.nas"}));
}

INSTANTIATE_TEST_SUITE_P(Limits, WideDrawings, testing::ValuesIn(kWide),
                         [](const testing::TestParamInfo<WideCase>& info) {
                           return std::string(info.param.name);
                         });

// 1,200 loops under a switch of 10,000 cases at -b99 -p999: 990,000
// columns need 991 pages, lines of 990,009 bytes, and every loop's four
// lines make the output larger than 4 GiB.
TEST(Limits, OutputBeyond4GiB) {
  if (!slow_runs_wanted()) GTEST_SKIP() << "slow: set KELT_LIMITS=1 to run it";
  const int64_t line_len = 991 * 999;
  const int64_t loops = 1200;
  Sandbox box;
  struct statvfs fs;
  if (::statvfs(box.dir().c_str(), &fs) != 0 ||
      static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize) < kFourGiB + (kFourGiB >> 1))
    GTEST_SKIP() << "less than 6 GiB free beside " << box.dir();
  // a drawing may hold 256 MiB and 64 times its source: 80 MiB of blanks at
  // the end, which draw nothing, make room for the 4.7 GB of this one
  SourceFile(box.path("prog.c"))
      .put("switch (a) {\n")
      .put("case 1: x;\n", 10000)
      .put("}\n")
      .put("while (a) { x = 1; }\n", loops)
      .put(std::string(1 << 20, ' '), 80)
      .put("\n");
  RunResult r = box.run({"-v", "-b99", "-p999", "prog.c"});
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  expect_small_memory(r);
  DrawingScan scan = scan_drawing(box.path("prog.nas"), line_len, "  | while  (a)");
  EXPECT_EQ(scan.faults, std::vector<std::string>{});
  EXPECT_EQ(scan.marked, loops);
  EXPECT_GT(scan.size, kFourGiB);
  EXPECT_GE(scan.lines, 4 * loops);
}

}  // namespace
}  // namespace kelt::test
