// A site run stopped at a random moment (Ctrl-C to its process group, or
// kill -9 of one of its -j workers), with links planted in the site and
// names of every byte: the rerun makes the site a clean build makes, byte
// for byte, and no file outside the site ever changes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "site/site_check.h"

extern char** environ;

namespace kelt::test {
namespace {

using Clock = std::chrono::steady_clock;

// The sources: each of a loop, a branch and a switch, small and quick.
const char* const kBodies[] = {
    "int f(int a) { while (a) { if (a > 2) a--; else a -= 2; } return a; }\n",
    "int g(int x) { switch (x) { case 1: x++; break; default: x--; } return x; }\n",
    "void h(int n) { for (int i = 0; i < n; i++) { do n--; while (n > i); } }\n",
    "void open_one(int x)\n{\n  x++;\n",
    "int counter;\n",
};

// kelt in a process group of its own, its console to /dev/null, its
// temporary files in tmp.
pid_t start_site_run(const Sandbox& box, const std::vector<std::string>& args,
                     const std::string& tmp) {
  std::vector<std::string> copies = {KELT_BINARY};
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"TMPDIR=" + tmp};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addchdir_np(&actions, box.dir().c_str());
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  int failed = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  return failed == 0 ? pid : -1;
}

void wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The processes that pid started and that still run.
std::vector<pid_t> children_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child; in >> child;) children.push_back(child);
  return children;
}

const std::vector<std::string> kSiteRun = {"-s", "-osite", "-v", "-j3", "src"};

// A run stopped after delay: SIGINT to its group, SIGTERM to the parent
// alone (which passes it on to its workers), or SIGKILL to one of its
// workers (the run then goes on without it).
void stopped_run(const Sandbox& box, const std::string& tmp, Clock::duration delay,
                 std::mt19937& random) {
  pid_t pid = start_site_run(box, kSiteRun, tmp);
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(delay);
  std::vector<pid_t> workers = children_of(pid);
  unsigned how = random() % 3;
  if (how == 0 || (how == 2 && workers.empty())) ::kill(-pid, SIGINT);
  else if (how == 1) ::kill(pid, SIGTERM);
  else ::kill(workers[random() % workers.size()], SIGKILL);
  wait_for(pid);
}

std::map<std::string, std::string> clean_build(const Sandbox& box) {
  Sandbox clean;
  std::string copy = "cp -a '" + box.path("src") + "' '" + clean.dir() + "'";
  EXPECT_EQ(std::system(copy.c_str()), 0);
  clean.run({"-s", "-osite", "-v", "-j3", "src"});
  return contents_below(clean.path("site"));
}

// Names for sources and directories, that together hold every byte from 1
// to 255 but '/', which no name can hold.
class OddNames {
 public:
  std::string next(std::mt19937& random) {
    std::string name;
    size_t length = next_byte_ <= 255 ? 12 : 1 + random() % 12;
    while (name.size() < length) {
      int byte = next_byte_ <= 255 ? next_byte_++ : static_cast<int>(1 + random() % 255);
      if (byte != '/') name += static_cast<char>(byte);
    }
    return name == "." || name == ".." ? name + "_" : name;
  }

 private:
  int next_byte_ = 1;
};

// Writes a tree of sources below src: count sources in a few directories.
void write_sources(const Sandbox& box, size_t count, std::mt19937& random, OddNames* odd) {
  std::vector<std::string> dirs = {"src", "src/lib", "src/lib/deep", "src/app"};
  if (odd != nullptr) {
    for (int i = 0; i < 3; ++i) dirs.push_back("src/" + odd->next(random));
  }
  for (size_t i = 0; i < count; ++i) {
    std::string leaf = odd != nullptr ? odd->next(random) : "s" + std::to_string(i);
    std::string path = dirs[i % dirs.size()] + "/" + leaf + ".c";
    write_in_dirs(box, path, kBodies[random() % std::size(kBodies)]);
  }
}

// Changes some sources (a new body, or the one they had) before a run.
void edit_some(const Sandbox& box, std::mt19937& random) {
  for (const std::string& rel : files_below(box.path("src"))) {
    if (random() % 4 == 0) box.write("src/" + rel, kBodies[random() % std::size(kBodies)]);
  }
}

// Plants links at names a run writes (a page, a drawing, a picture, or the
// temporary name of one) that lead to the file outside, which must never
// change; returns those at temporary names, which a run that does not
// write their file leaves alone, as a file of the user's.
std::vector<std::string> plant_links(const Sandbox& box, std::mt19937& random) {
  std::vector<std::string> at_temporary_names;
  std::vector<std::string> outputs;
  for (const auto& [rel, bytes] : contents_below(box.path("site"))) {
    bool file = bytes != "dir" && !bytes.starts_with("link to ");
    if (file && !rel.starts_with("_kelt/") && rel != "index.html") outputs.push_back("site/" + rel);
  }
  for (int i = 0; i < 3 && !outputs.empty(); ++i) {
    std::string name = outputs[random() % outputs.size()];
    if (random() % 2 == 0) at_temporary_names.push_back(name += ".kelt-new");
    ::unlink(box.path(name).c_str());
    EXPECT_EQ(::symlink(box.path("outside/kept.txt").c_str(), box.path(name).c_str()), 0);
  }
  return at_temporary_names;
}

// The first file in which two sites differ, or empty.
std::string first_difference(const std::map<std::string, std::string>& site,
                             const std::map<std::string, std::string>& clean) {
  for (const auto& [rel, bytes] : site) {
    auto it = clean.find(rel);
    if (it == clean.end()) return rel + " is not in a clean build";
    if (it->second != bytes) return rel + " differs";
  }
  for (const auto& [rel, bytes] : clean) {
    if (site.count(rel) == 0) return rel + " is missing";
  }
  return "";
}

struct Rounds {
  int kills = 0;
  int cut_short = 0;  // stops that left sources pending in the manifest
  std::vector<std::string> differences;
};

// Rounds of: an edit, links planted, a run stopped at a random moment, a
// rerun, compared with a clean build, until the time is up.
Rounds kill_and_rerun(const Sandbox& box, std::chrono::seconds budget, int least, unsigned seed,
                      bool links) {
  std::mt19937 random(seed);
  std::string tmp = box.path("tmp");
  ::mkdir(tmp.c_str(), 0700);
  box.run(kSiteRun);
  // a whole run's time: the moments of the stops are spread over it
  Clock::time_point begin = Clock::now();
  box.run(kSiteRun);
  auto whole = std::max<Clock::duration>(Clock::now() - begin, std::chrono::milliseconds(20));
  Rounds rounds;
  for (Clock::time_point end = Clock::now() + budget;
       rounds.kills < least || Clock::now() < end;) {
    edit_some(box, random);
    std::vector<std::string> planted;
    if (links) planted = plant_links(box, random);
    std::uniform_int_distribution<Clock::rep> at(0, whole.count());
    stopped_run(box, tmp, Clock::duration(at(random)), random);
    ++rounds.kills;
    if (box.read("site/_kelt/manifest.txt").find("\nP - ") != std::string::npos) ++rounds.cut_short;
    box.run(kSiteRun);
    for (const std::string& name : planted) {
      struct stat st;
      if (::lstat(box.path(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(box.path(name).c_str());
    }
    std::string difference = first_difference(contents_below(box.path("site")), clean_build(box));
    if (!difference.empty())
      rounds.differences.push_back("after stop " + std::to_string(rounds.kills) + ": " + difference);
  }
  return rounds;
}

void write_outside(const Sandbox& box) {
  write_in_dirs(box, "outside/kept.txt", "outside the site\n");
}

void expect_outside_unchanged(const Sandbox& box) {
  EXPECT_EQ(files_below(box.path("outside")), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(box.read("outside/kept.txt"), "outside the site\n");
}

TEST(SiteInterrupted, EveryRerunIsACleanBuild) {
  Sandbox box;
  write_outside(box);
  std::mt19937 random(1);
  write_sources(box, 24, random, nullptr);
  Rounds r = kill_and_rerun(box, std::chrono::seconds(3), 6, 1, false);
  RecordProperty("stops", r.kills);
  RecordProperty("cut_short", r.cut_short);
  EXPECT_GT(r.cut_short, 0);  // stops that met a run at work
  EXPECT_EQ(r.differences, std::vector<std::string>{});
  expect_outside_unchanged(box);
}

// Names of every byte, links planted in the site and stops at random.
TEST(SiteInterrupted, NamesOfEveryByteAndLinksInTheSite) {
  Sandbox box;
  write_outside(box);
  std::mt19937 random(2);
  OddNames odd;
  write_sources(box, 40, random, &odd);
  Rounds r = kill_and_rerun(box, std::chrono::seconds(3), 6, 2, true);
  RecordProperty("stops", r.kills);
  RecordProperty("cut_short", r.cut_short);
  EXPECT_GT(r.cut_short, 0);
  EXPECT_EQ(r.differences, std::vector<std::string>{});
  expect_outside_unchanged(box);
}

}  // namespace
}  // namespace kelt::test
