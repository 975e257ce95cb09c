// kelt over a corpus of real C files (tests/corpus/run.sh gives the list):
// every run must keep the invariants of invariants.h and print nothing to
// standard error but the hint to -m, so a sanitizer report or a leak fails
// it too. Without a list the test is skipped.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corpus/invariants.h"
#include "corpus/resplit.h"
#include "e2e/harness.h"
#include "generate/gen_harness.h"

namespace kelt::test {
namespace {

constexpr unsigned kRunSeconds = 300;  // a run still going then hangs
constexpr size_t kReported = 30;       // files whose faults are printed
constexpr size_t kFaultsShown = 10;    // of one file's faults

// Option sets, taken in turn file by file, so that the corpus also meets
// narrow and wide pages, split drawings, kept blanks, the trace, modern C and
// the picture; with one_function the file is listed with -l, and one function
// of the list is drawn with -f.
// With resplit, the workfile is kept, and a file whose workfile holds a
// text of several records is drawn again afterwards from the workfile with
// those records cut elsewhere: the drawing must be the same.
struct OptionSet {
  std::vector<std::string> args;
  int page_width;
  bool controls;
  bool trace;
  bool one_function = false;
  bool resplit = false;
};

const OptionSet kOptionSets[] = {
    {{"-w"}, 162, true, false, false, true},
    {{"-x", "-p80"}, 80, false, false},
    {{"-p999", "-k", "-c"}, 999, true, false},
    {{"-b99", "-e2", "-p40", "-g"}, 40, true, false},
    {{"-v", "-tf", "-er9"}, 162, true, true},
    {{"-p10", "-ks"}, 10, true, false},
    {{"-m"}, 162, true, false},
    {{"-m", "-x", "-p120", "-kc", "-g"}, 120, false, false},
    {{"-m", "-p100"}, 100, true, false, true},
    {{"-m", "-w", "-t", "-p60"}, 60, true, true},
};

std::vector<std::string> read_list(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> files;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) files.push_back(line);
  return files;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Standard error without the hint to -m that a run without it may print.
std::string without_hints(const std::string& err) {
  std::string rest;
  for (const std::string& line : lines(err))
    if (!line.ends_with(" -m reads modern C and may draw it")) rest += line + "\n";
  return rest;
}

// What one run gave: its exit code and the broken invariants, empty when all
// hold.
struct RunOutcome {
  int exit_code;
  std::vector<std::string> bad;
  bool long_text = false;  // the workfile holds a text of several records
};

// One run with the option set and the further arguments more; f holds
// what the run is given besides the set.
RunOutcome run_checked(const std::string& path, const OptionSet& set,
                       const std::vector<std::string>& more, RunFacts& f, std::string& console) {
  Sandbox box;
  box.write("src.c", read_file(path));
  std::vector<std::string> args = set.args;
  args.insert(args.end(), more.begin(), more.end());
  args.push_back("src.c");
  RunResult r = box.run_timed(args, kRunSeconds);
  f.page_width = set.page_width;
  f.controls = set.controls;
  f.trace = set.trace;
  for (const std::string& a : set.args) {
    f.quiet = f.quiet || a == "-v";
    f.picture = f.picture || a == "-g";
    f.keep_workfile = f.keep_workfile || a == "-w";
  }
  f.source = read_file(path);
  console = r.out;
  f.console = r.out;
  f.exit_code = r.exit_code;
  f.output_exists = box.exists(f.nas_name);
  if (f.output_exists) f.output = box.read(f.nas_name);
  if (box.exists(f.wrk_name)) f.workfile = box.read(f.wrk_name);
  f.picture_exists = f.picture && box.exists(f.svg_name);
  if (f.picture_exists) f.picture_bytes = box.read(f.svg_name);
  for (const std::string& name : box.files())
    if (name != "src.c" && name != f.nas_name && !(f.picture && name == f.svg_name))
      f.other_files.push_back(name);
  std::vector<std::string> bad = check_run(f);
  if (std::string err = without_hints(r.err); !err.empty())
    bad.push_back("standard error: " + err.substr(0, 4000));
  if (box.read("src.c") != f.source) bad.push_back("source changed");
  bool long_text = set.resplit && r.exit_code == 0 && box.exists(f.wrk_name) &&
                   resplit_texts(box.read(f.wrk_name)).has_value();
  return {r.exit_code, bad, long_text};
}

// The file drawn again from its workfile with the records of its long texts
// cut elsewhere, at the default page width: the faults found, if any.
std::vector<std::string> check_resplit(const std::string& path) {
  Sandbox box;
  box.write("src.c", read_file(path));
  box.run({"-w", "src.c"});
  std::optional<std::string> moved = resplit_texts(box.read("src.wrk"));
  if (!moved) return {"no text of several records"};
  std::string output = box.read("src.nas");
  Sandbox again;
  GenOptions options;
  options.page_width = 162;
  options.controls = true;
  RunResult probe = run_generation(again, *moved, options);
  std::string pages = probe.out.substr(probe.out.find("pages=") + 6);
  int64_t count = std::atoll(pages.c_str());
  if (count >= 2 && count <= 10) {
    options.split = true;
    probe = run_generation(again, *moved, options);
  }
  if (again.read("prog.nas") == output) return {};
  return {"a long text is drawn otherwise when its records are cut elsewhere"};
}

// The function of the middle of the list of those that can be drawn, with
// the pages of the widest function of its name; false when there is none.
bool pick_function(const std::string& console, std::string& picked, int64_t& pages) {
  std::vector<std::pair<std::string, int64_t>> listed;
  std::string name;
  int64_t width = 0;
  int64_t p = 0;
  for (const std::string& line : lines(console))
    if (parse_list_line(line, name, width, p) && width >= 0) listed.emplace_back(name, p);
  if (listed.empty()) return false;
  picked = listed[listed.size() / 2].first;
  pages = 0;
  for (const auto& [n, q] : listed)
    if (n == picked) pages = std::max(pages, q);
  return true;
}

RunOutcome run_one(const std::string& path, const OptionSet& set) {
  RunFacts f;
  std::string console;
  if (!set.one_function) return run_checked(path, set, {}, f, console);
  f.list = true;
  RunOutcome listing = run_checked(path, set, {"-l"}, f, console);
  RunFacts g;
  if (!listing.bad.empty() || !pick_function(console, g.functions.emplace_back(), g.listed_pages))
    return listing;
  RunOutcome drawing = run_checked(path, set, {"-f" + g.functions[0]}, g, console);
  for (std::string& b : drawing.bad) b = "-f" + g.functions[0] + ": " + b;
  return drawing;
}

// Runs by their exit code: drawn (0), a file that could not be opened or
// created (2), no structure statement (3), structure left open (4), any
// other exit code.
struct Tally {
  std::atomic<size_t> drawn{0};
  std::atomic<size_t> no_file{0};
  std::atomic<size_t> no_structure{0};
  std::atomic<size_t> left_open{0};
  std::atomic<size_t> other{0};
  std::atomic<size_t> long_texts{0};  // drawn again from a workfile cut elsewhere

  void count(const RunOutcome& o) {
    switch (o.exit_code) {
      case 0: ++drawn; break;
      case 2: ++no_file; break;
      case 3: ++no_structure; break;
      case 4: ++left_open; break;
      default: ++other;
    }
  }
};

unsigned worker_count() {
  const char* jobs = std::getenv("KELT_CORPUS_JOBS");
  unsigned n = jobs != nullptr ? static_cast<unsigned>(std::atoi(jobs)) : 0;
  return n > 0 ? n : std::max(1u, std::thread::hardware_concurrency());
}

// Runs every file with the option set of its place in the list, on the
// given number of threads; returns the number of files with broken
// invariants, the first ones reported as failures.
size_t run_all(const std::vector<std::string>& files, unsigned workers, Tally& tally) {
  std::atomic<size_t> next{0};
  std::atomic<size_t> failed{0};
  std::mutex report;
  std::vector<std::string> long_texts;
  auto work = [&] {
    for (size_t i; (i = next++) < files.size();) {
      const OptionSet& set = kOptionSets[i % std::size(kOptionSets)];
      RunOutcome outcome = run_one(files[i], set);
      tally.count(outcome);
      if (outcome.long_text) {
        std::lock_guard<std::mutex> lock(report);
        long_texts.push_back(files[i]);
      }
      const std::vector<std::string>& bad = outcome.bad;
      if (bad.empty()) continue;
      if (failed++ >= kReported) continue;
      std::string options;
      for (const std::string& a : set.args) options += a + " ";
      std::string text = files[i] + " (" + options + "):";
      for (size_t k = 0; k < bad.size() && k < kFaultsShown; ++k) text += "\n  " + bad[k];
      if (bad.size() > kFaultsShown) text += "\n  and " + std::to_string(bad.size() - kFaultsShown) + " more";
      std::lock_guard<std::mutex> lock(report);
      ADD_FAILURE() << text;
    }
  };
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  // one thread from here on: the generation runs in children forked from it
  for (const std::string& path : long_texts) {
    std::vector<std::string> bad = check_resplit(path);
    if (bad.empty()) continue;
    if (failed++ < kReported) ADD_FAILURE() << path << " (-w): " << bad[0];
  }
  tally.long_texts += long_texts.size();
  return failed.load();
}

TEST(Corpus, EveryFileKeepsTheRunInvariants) {
  const char* list = std::getenv("KELT_CORPUS_LIST");
  if (list == nullptr) GTEST_SKIP() << "no corpus: tests/corpus/run.sh sets KELT_CORPUS_LIST";
  std::vector<std::string> files = read_list(list);
  ASSERT_FALSE(files.empty()) << "empty corpus list " << list;
  Tally tally;
  size_t failed = run_all(files, worker_count(), tally);
  EXPECT_EQ(failed, 0u) << "of " << files.size() << " files";
  std::printf("corpus: %zu files, %zu with broken invariants; drawn %zu, structure left open %zu, "
              "no structure statement %zu, file not opened or created %zu, other exit codes %zu; "
              "%zu drawn again with their long texts cut elsewhere\n",
              files.size(), failed, tally.drawn.load(), tally.left_open.load(),
              tally.no_structure.load(), tally.no_file.load(), tally.other.load(),
              tally.long_texts.load());
}

// Every file below dir by its path there, with its bytes.
std::map<std::string, std::string> files_below(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
    if (e.is_regular_file()) files[e.path().lexically_relative(dir).string()] = read_file(e.path());
  return files;
}

// Several sources in one call with -j and -o: every 4th file of the list,
// a third of them under each of three option sets, run with the jobs of
// KELT_CORPUS_JOBS and with -j1; the console, the exit code and every file
// must be the same, and no run may print to standard error but the hint.
TEST(Corpus, ParallelRunsGiveWhatOneAtATimeGives) {
  const char* list = std::getenv("KELT_CORPUS_LIST");
  if (list == nullptr) GTEST_SKIP() << "no corpus: tests/corpus/run.sh sets KELT_CORPUS_LIST";
  std::vector<std::string> files = read_list(list);
  const OptionSet* sets[] = {&kOptionSets[0], &kOptionSets[3], &kOptionSets[7]};
  std::vector<std::string> groups[std::size(sets)];
  for (size_t i = 0; i < files.size(); i += 4) groups[i / 4 % std::size(sets)].push_back(files[i]);
  std::string jobs = "-j" + std::to_string(std::max(2u, worker_count()));
  for (size_t g = 0; g < std::size(sets); ++g) {
    Sandbox boxes[2];
    RunResult runs[2];
    for (int k = 0; k < 2; ++k) {
      std::vector<std::string> args = sets[g]->args;
      args.push_back(k == 0 ? jobs : "-j1");
      args.push_back("-oout");
      args.insert(args.end(), groups[g].begin(), groups[g].end());
      runs[k] = boxes[k].run_timed(args, kRunSeconds);
      EXPECT_EQ(without_hints(runs[k].err).substr(0, 4000), "") << (k == 0 ? jobs : "-j1");
    }
    EXPECT_EQ(runs[0].out, runs[1].out);
    EXPECT_EQ(runs[0].err, runs[1].err);
    EXPECT_EQ(runs[0].exit_code, runs[1].exit_code);
    std::map<std::string, std::string> parallel = files_below(boxes[0].path("out"));
    std::map<std::string, std::string> serial = files_below(boxes[1].path("out"));
    EXPECT_EQ(parallel.size(), serial.size());
    size_t differ = 0;
    for (const auto& [name, bytes] : serial)
      if (auto it = parallel.find(name); it == parallel.end() || it->second != bytes)
        if (differ++ < kReported) ADD_FAILURE() << "differs with " << jobs << ": " << name;
    std::printf("corpus, several sources at once: %zu files, %zu written, %zu differ\n",
                groups[g].size(), serial.size(), differ);
  }
}

// The bundled examples, each under every option set, on many threads at
// once: this also keeps the runs from hanging when threads start children
// at the same moment (a child that allocated before exec could wait for
// ever on a lock that another thread held at the fork).
TEST(Corpus, BundledExamplesInParallel) {
  std::vector<std::string> examples;
  for (const auto& entry : std::filesystem::directory_iterator(KELT_SOURCE_DIR "/examples"))
    if (entry.path().extension() == ".c") examples.push_back(entry.path().string());
  ASSERT_FALSE(examples.empty());
  std::sort(examples.begin(), examples.end());
  std::vector<std::string> files;
  for (size_t round = 0; round < 2 * std::size(kOptionSets) + 1; ++round)
    files.insert(files.end(), examples.begin(), examples.end());
  Tally tally;
  EXPECT_EQ(run_all(files, 16, tally), 0u) << "of " << files.size() << " runs";
  EXPECT_EQ(tally.drawn.load(), files.size());
}

}  // namespace
}  // namespace kelt::test
