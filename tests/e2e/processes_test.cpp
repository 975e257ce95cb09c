// The processes of a run over several sources: a stop signal to the parent
// reaches every worker and job and ends the run by that signal, the workers
// of a parent killed stop by themselves, a worker that dies takes its job
// with it, the private directories of runs that are
// gone are removed (and nothing else), fewer workers under resource limits,
// the line that names a source that failed, and sources that are not
// regular files. Every case keeps a canary file outside the output as it
// was.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

const std::string kLoop = "while (a) x++;\n";
const std::string kIfElse = "if (a) x; else y;\n";
const std::string kCanary = "canary: not kelt's\n";
const std::string kOld = "the drawing of the run before\n";

// The sandbox's own directory of temporary files for the runs started
// while this lives: TMPDIR, set before any thread starts.
class TempDir {
 public:
  explicit TempDir(const Sandbox& box) : dir_(box.path("tmp")) {
    ::mkdir(dir_.c_str(), 0700);
    const char* was = std::getenv("TMPDIR");
    had_ = was != nullptr;
    if (had_) was_ = was;
    ::setenv("TMPDIR", dir_.c_str(), 1);
  }
  ~TempDir() {
    if (had_)
      ::setenv("TMPDIR", was_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
      names.push_back(e.path().lexically_relative(dir_).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string was_;
  bool had_ = false;
};

// A file held with flock, as a run holds its output: a run that would
// write it waits until it is let go.
class HeldFile {
 public:
  HeldFile(const Sandbox& box, const std::string& name) : path_(box.path(name)) {
    write_in_dirs(box, name, kOld);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~HeldFile() { let_go(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  void let_go() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// Field n (from 1) of /proc/<pid>/stat: 4 the parent, 5 the process group;
// 0 when the process is gone. Read with the system's calls: a stream that
// meets a process that ends under it throws.
pid_t stat_field(pid_t pid, int n) {
  int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  ssize_t got = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (got <= 0) return 0;
  std::string text(buf, static_cast<size_t>(got));
  size_t at = text.rfind(')');  // the name may hold blanks
  if (at == std::string::npos) return 0;
  std::istringstream rest(text.substr(at + 2));
  std::string field;
  for (int i = 3; i <= n && rest >> field; ++i) {
  }
  return std::atoi(field.c_str());
}

// A process of a run, below the one this process started, that has the file
// open; 0 for none. The child started here, before its exec, still holds
// this process's descriptors, and is passed over.
pid_t opener_of(const std::string& path) {
  namespace fs = std::filesystem;
  // iterated with error codes: a process may end while it is looked at
  std::error_code ec;
  for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
    std::string name = proc->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::atoi(name.c_str());
    if (pid == ::getpid() || stat_field(pid, 4) == ::getpid()) continue;
    std::error_code fd_ec;
    for (fs::directory_iterator fd(proc->path() / "fd", fd_ec); !fd_ec && fd != end;
         fd.increment(fd_ec)) {
      std::error_code link_ec;
      if (fs::read_symlink(fd->path(), link_ec) == path) return pid;
    }
  }
  return 0;
}

// Waits up to ten seconds for every file to be open in a process of the
// run; its openers, or an empty list when that did not happen.
std::vector<pid_t> wait_for_openers(const std::vector<const HeldFile*>& files) {
  for (int tries = 0; tries < 1000; ++tries) {
    std::vector<pid_t> openers;
    for (const HeldFile* f : files)
      if (pid_t p = opener_of(f->path()); p != 0) openers.push_back(p);
    if (openers.size() == files.size()) return openers;
    ::usleep(10000);
  }
  return {};
}

// Whether any process of the group is left.
bool group_alive(pid_t group) { return ::kill(-group, 0) == 0 || errno != ESRCH; }

struct StopCase {
  const char* name;
  std::vector<std::string> sources;  // each drawn as kLoop
  std::vector<std::string> held;     // outputs a waiting job wants
  std::vector<std::string> args;     // after -v -x -p40
  int signal;
  std::string console;
  bool site;  // a site built before, its sources then changed
};

std::vector<std::string> site_files(const Sandbox& box) {
  std::vector<std::string> files;
  for (const std::string& p : tree(box))
    if (p.starts_with("site/") && !std::filesystem::is_directory(box.path(p))) files.push_back(p);
  return files;
}

// A stop signal sent to the parent alone, while jobs wait for outputs that
// another holds: the parent passes it to its workers, they to their jobs,
// and all of them end; the run ends by the signal after the console of the
// sources done before it, removes its private directories, and writes
// nothing more (a site keeps the index and manifest of the build before).
// A rerun of the site then equals a clean build.
TEST(Processes, StopSignalReachesEveryProcessAndEndsTheRun) {
  const StopCase cases[] = {
      {"SIGTERM, one worker",
       {"a.c", "b.c"},
       {"out/b.nas"},
       {"-j1", "-oout", "a.c", "b.c"},
       SIGTERM,
       generated("out/a.nas"),
       false},
      {"SIGINT, four workers",
       {"b1.c", "b2.c", "b3.c", "b4.c"},
       {"out/b1.nas", "out/b2.nas", "out/b3.nas", "out/b4.nas"},
       {"-j4", "-oout", "b1.c", "b2.c", "b3.c", "b4.c"},
       SIGINT,
       "",
       false},
      {"SIGHUP, a site",
       {"a.c", "b.c"},
       {"site/b.nas"},
       {"-j1", "-s", "--site-files", "-osite", "a.c", "b.c"},
       SIGHUP,
       generated("site/a.nas"),
       true},
      {"SIGTERM, a site of four workers",
       {"b1.c", "b2.c", "b3.c", "b4.c"},
       {"site/b1.nas", "site/b2.nas", "site/b3.nas", "site/b4.nas"},
       {"-j4", "-s", "--site-files", "-osite", "b1.c", "b2.c", "b3.c", "b4.c"},
       SIGTERM,
       "",
       true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    TempDir temp(box);
    box.write("canary.txt", kCanary);
    for (const std::string& s : c.sources) box.write(s, kLoop);
    std::vector<std::string> build = {"-v", "-x", "-p40", "-s", "--site-files", "-osite"};
    build.insert(build.end(), c.sources.begin(), c.sources.end());
    std::string index;
    if (c.site) {
      ASSERT_EQ(box.run(build).exit_code, 0);
      index = box.read("site/index.html");
      for (const std::string& s : c.sources) box.write(s, kIfElse);
    }
    std::vector<std::unique_ptr<HeldFile>> held;
    std::vector<const HeldFile*> waited;
    for (const std::string& h : c.held) {
      held.push_back(std::make_unique<HeldFile>(box, h));
      waited.push_back(held.back().get());
    }
    std::vector<std::string> args = {"-v", "-x", "-p40"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    pid_t group = 0;
    std::thread stopper([&] {
      std::vector<pid_t> jobs = wait_for_openers(waited);
      if (jobs.empty()) return;
      group = stat_field(jobs.front(), 5);
      // the parent alone: its pid is the group's, which is not this one's
      if (group > 1 && group != ::getpgrp()) ::kill(group, c.signal);
    });
    RunResult r = box.run_prepared(args, [] { ::setpgid(0, 0); });
    stopper.join();
    ASSERT_NE(group, 0) << "the jobs never waited for their outputs";
    EXPECT_EQ(r.exit_code, 128 + c.signal);
    EXPECT_EQ(r.out, c.console);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(group_alive(group));
    EXPECT_EQ(temp.entries(), std::vector<std::string>{});
    for (const std::string& h : c.held) EXPECT_EQ(box.read(h), kOld) << h;
    EXPECT_EQ(box.read("canary.txt"), kCanary);
    if (!c.site) continue;
    EXPECT_EQ(box.read("site/index.html"), index);
    // the manifest is the one of the run's start: every source it was to
    // draw is pending (no hash, the state of one not read), for the rerun
    std::string pending = "kelt-site 3\nO -x -p40 --site-files\n";
    for (const std::string& s : c.sources) pending += "P - " + s + "\nS 4 0 0\n";
    EXPECT_EQ(box.read("site/_kelt/manifest.txt"), pending);

    // the rerun draws what the interrupted run left undone
    held.clear();
    EXPECT_EQ(box.run(build).exit_code, 0);
    Sandbox clean;
    for (const std::string& s : c.sources) clean.write(s, kIfElse);
    EXPECT_EQ(clean.run(build).exit_code, 0);
    EXPECT_EQ(site_files(box), site_files(clean));
    for (const std::string& p : site_files(clean)) EXPECT_EQ(box.read(p), clean.read(p)) << p;
    EXPECT_EQ(box.read("canary.txt"), kCanary);
  }
}

// Waits up to ten seconds for every process of the group to end, reaping
// those that came to this process (a subreaper) when their parent went.
bool group_ends(pid_t group) {
  for (int tries = 0; tries < 1000; ++tries) {
    while (::waitpid(-group, nullptr, WNOHANG) > 0) {
    }
    if (!group_alive(group)) return true;
    ::usleep(10000);
  }
  return false;
}

// SIGKILL to the parent of a site run: its workers and their jobs, which
// it cannot tell, stop by themselves; its private directory stays, and the
// next site run removes it and equals a clean build.
TEST(Processes, AParentKilledLeavesNoProcessAndTheNextRunCleansUp) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  Sandbox box;
  TempDir temp(box);
  box.write("canary.txt", kCanary);
  const std::vector<std::string> sources = {"a.c", "b1.c", "b2.c"};
  for (const std::string& s : sources) box.write(s, kLoop);
  std::vector<std::string> args = {"-v", "-x", "-p40", "-j3", "-s", "--site-files", "-osite"};
  args.insert(args.end(), sources.begin(), sources.end());
  ASSERT_EQ(box.run(args).exit_code, 0);
  for (const std::string& s : sources) box.write(s, kIfElse);
  auto b1 = std::make_unique<HeldFile>(box, "site/b1.nas");
  auto b2 = std::make_unique<HeldFile>(box, "site/b2.nas");
  pid_t group = 0;
  std::thread killer([&] {
    std::vector<pid_t> jobs = wait_for_openers({b1.get(), b2.get()});
    if (jobs.empty()) return;
    group = stat_field(jobs.front(), 5);
    if (group > 1 && group != ::getpgrp()) ::kill(group, SIGKILL);
  });
  RunResult r = box.run_prepared(args, [] { ::setpgid(0, 0); });
  killer.join();
  ASSERT_NE(group, 0) << "the jobs never waited for their outputs";
  EXPECT_EQ(r.exit_code, 128 + SIGKILL);
  EXPECT_TRUE(group_ends(group));
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_FALSE(temp.entries().empty());  // what SIGKILL leaves
  EXPECT_EQ(box.read("site/b1.nas"), kOld);

  b1.reset();
  b2.reset();
  EXPECT_EQ(box.run(args).exit_code, 0);
  EXPECT_EQ(temp.entries(), std::vector<std::string>{});
  Sandbox clean;
  for (const std::string& s : sources) clean.write(s, kIfElse);
  EXPECT_EQ(clean.run(args).exit_code, 0);
  EXPECT_EQ(site_files(box), site_files(clean));
  for (const std::string& p : site_files(clean)) EXPECT_EQ(box.read(p), clean.read(p)) << p;
  EXPECT_EQ(box.read("canary.txt"), kCanary);
}

// A worker killed while its job waits: the job stops with it (it never
// writes the output it waited for, even once that is let go), the source
// fails as a run ended by the signal, and the run goes on with the others,
// whose console is theirs alone.
TEST(Processes, AWorkerThatDiesTakesItsJobWithIt) {
  Sandbox box;
  TempDir temp(box);
  box.write("canary.txt", kCanary);
  box.write("a.c", kLoop);
  box.write("b.c", kLoop);
  box.write("c.c", kIfElse);
  box.write("d.c", kLoop);
  HeldFile b(box, "out/b.nas");
  bool job_ended = false;
  std::thread killer([&] {
    std::vector<pid_t> jobs = wait_for_openers({&b});
    if (jobs.empty()) return;
    pid_t worker = stat_field(jobs.front(), 4);
    if (worker > 1 && worker != ::getpid()) ::kill(worker, SIGKILL);
    for (int tries = 0; tries < 1000 && !job_ended; ++tries) {
      job_ended = opener_of(b.path()) == 0;
      if (!job_ended) ::usleep(10000);
    }
    b.let_go();
  });
  RunResult r = box.run({"-v", "-x", "-p40", "-j2", "-oout", "a.c", "b.c", "c.c", "d.c"});
  killer.join();
  EXPECT_TRUE(job_ended);
  EXPECT_EQ(r.out, generated("out/a.nas") + failed_source("b.c", 255) +
                       "Run of 'b.c' ended by signal 9 (Killed)\n" + generated("out/c.nas") +
                       generated("out/d.nas"));
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(box.read("out/b.nas"), kOld);
  EXPECT_EQ(box.read("out/c.nas").size(), 5u * 40u);  // five rows of -p40
  EXPECT_EQ(box.read("canary.txt"), kCanary);
  EXPECT_EQ(temp.entries(), std::vector<std::string>{});
}

// A pid that no process has: that of a child that has ended.
pid_t dead_pid() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// An entry planted in $TMPDIR before a site run: its name ("<dead>" for a
// pid that no process has, "<self>" for this process), what is made in it
// (a name ending in '/' a directory; "lock" held when held is set, as by a
// live run), and what is left of it after the run, in order.
struct Planted {
  std::string name;
  std::vector<std::string> made;
  bool held;
  std::vector<std::string> left;
};

std::string with_pids(std::string text, const std::string& dead) {
  for (auto [mark, pid] : {std::pair{std::string("<dead>"), dead},
                           std::pair{std::string("<self>"), std::to_string(::getpid())}}) {
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), pid);
  }
  return text;
}

// Before a site run, the private directories of runs that are gone are
// removed: only a directory of kelt's name, with a lock that no process
// holds, whose pid no process has; in it only files and the directories of
// files of the sources' runs. Everything else in $TMPDIR stays as it is.
TEST(Processes, ALaterRunRemovesOnlyTheDirectoriesOfRunsThatAreGone) {
  const std::vector<std::string> run_files = {"lock", "0", "p7/", "p7/f0.svg"};
  const Planted planted[] = {
      {"kelt-records-<dead>-Ab3dEf", run_files, false, {}},
      {"kelt-records-<dead>-nolock", {"0", "p7/"}, false, {"", "/0", "/p7"}},
      {"kelt-records-<dead>-held00", run_files, true,
       {"", "/0", "/lock", "/p7", "/p7/f0.svg"}},
      {"kelt-records-<self>-alive0", run_files, false, {"", "/0", "/lock", "/p7", "/p7/f0.svg"}},
      {"kelt-records-<dead>-deeper", {"lock", "p7/", "p7/d/", "p7/d/x"}, false,
       {"", "/p7", "/p7/d", "/p7/d/x"}},
      {"kelt-records-<dead>-abcde", run_files, false, {"", "/0", "/lock", "/p7", "/p7/f0.svg"}},
      {"kelt-record-<dead>-abcdef", run_files, false, {"", "/0", "/lock", "/p7", "/p7/f0.svg"}},
      {"kelt-records--abcdef", run_files, false, {"", "/0", "/lock", "/p7", "/p7/f0.svg"}},
      {"kelt-site-<dead>-abcdef", run_files, false, {"", "/0", "/lock", "/p7", "/p7/f0.svg"}},
      {"other", run_files, false, {"", "/0", "/lock", "/p7", "/p7/f0.svg"}},
  };
  Sandbox box;
  TempDir temp(box);
  box.write("canary.txt", kCanary);
  box.write("a.c", kLoop);
  write_in_dirs(box, "outside/lock", "");
  write_in_dirs(box, "outside/precious", kCanary);
  std::string dead = std::to_string(dead_pid());
  std::vector<int> locks;
  std::vector<std::string> expected;
  for (const Planted& p : planted) {
    std::string name = with_pids(p.name, dead);
    std::string path = temp.dir() + '/' + name;
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    for (const std::string& m : p.made) {
      if (m.ends_with('/')) ::mkdir((path + '/' + m).c_str(), 0700);
      else std::ofstream(path + '/' + m) << kCanary;
    }
    if (p.held) {
      locks.push_back(::open((path + "/lock").c_str(), O_RDONLY | O_CLOEXEC));
      ::flock(locks.back(), LOCK_EX);
    }
    for (const std::string& l : p.left) expected.push_back(name + l);
  }
  // a link of kelt's name to a directory with a lock, and a file of that name
  std::string link = "kelt-records-" + dead + "-link00";
  ASSERT_EQ(::symlink(box.path("outside").c_str(), (temp.dir() + '/' + link).c_str()), 0);
  std::string file = "kelt-records-" + dead + "-file00";
  std::ofstream(temp.dir() + '/' + file) << kCanary;
  expected.push_back(link);
  expected.push_back(file);
  std::sort(expected.begin(), expected.end());

  RunResult r = box.run({"-v", "-x", "-p40", "-s", "-osite", "a.c"});
  for (int fd : locks) ::close(fd);
  EXPECT_EQ(r.out, "Site 'site/index.html' written: 1 sources, 1 drawn anew\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(temp.entries(), expected);
  EXPECT_EQ(box.read("outside/precious"), kCanary);
  EXPECT_TRUE(box.exists("outside/lock"));
  EXPECT_EQ(box.read(temp.dir().substr(box.dir().size() + 1) + '/' + file), kCanary);
  EXPECT_EQ(box.read("canary.txt"), kCanary);
}

struct LimitCase {
  const char* name;
  std::function<void()> prepare;  // in the child
  bool drawn;                     // else each source fails with line
  std::string line;
  bool site = false;  // into a site, with its private directory
};

// As another user, whose processes this limit counts (root's it does not).
void as_other_user_with_processes(rlim_t n) {
  struct rlimit limit = {n, n};
  if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 ||
      ::setrlimit(RLIMIT_NPROC, &limit) != 0)
    std::_Exit(kCannotPrepare);
}

// Under resource limits a run goes on with fewer workers, down to one, and
// gives every source what one worker gives; below what one worker needs,
// each source fails with the call that met the limit.
TEST(Processes, FewerWorkersUnderResourceLimits) {
  const LimitCase cases[] = {
      {"8 descriptors", [] { limit_descriptors(5); }, true, ""},
      // a site holds one more: the lock on the site beside its private directory's
      {"9 descriptors, a site", [] { limit_descriptors(6); }, true, "", true},
      {"8 descriptors, a site: no socket for a worker", [] { limit_descriptors(5); }, false,
       "'socketpair' error 24\n", true},
      {"6 descriptors: no socket for a worker", [] { limit_descriptors(3); }, false,
       "'socketpair' error 24\n"},
      {"3 processes", [] { as_other_user_with_processes(3); }, true, ""},
      // the site's links are written by fewer threads than -j asks
      {"3 processes, a site", [] { as_other_user_with_processes(3); }, true, "", true},
      {"2 processes: none for a job", [] { as_other_user_with_processes(2); }, false,
       "'fork' error 11\n"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    ::chmod(box.dir().c_str(), 0777);
    std::unique_ptr<TempDir> temp = c.site ? std::make_unique<TempDir>(box) : nullptr;
    // open to the other user, as the sandbox is
    if (temp) ::chmod(box.path("tmp").c_str(), 0777);
    box.write("canary.txt", kCanary);
    std::string expected;
    std::string out = c.site ? "site" : "out";
    std::vector<std::string> args = {"-v", "-x", "-p40", "-j4", "-o" + out};
    if (c.site) args.insert(args.end(), {"-s", "--site-files"});
    for (int i = 1; i <= 6; ++i) {
      std::string name = "s" + std::to_string(i) + ".c";
      box.write(name, kLoop);
      args.push_back(name);
      expected += c.drawn ? generated(out + "/s" + std::to_string(i) + ".nas")
                          : failed_source(name, 255) + c.line;
    }
    if (c.site) expected += "Site 'site/index.html' written: 6 sources, 6 drawn anew\n";
    RunResult r = box.run_prepared(args, c.prepare);
    if (r.exit_code == kCannotPrepare || r.exit_code == 127)
      GTEST_SKIP() << "cannot run kelt under this limit here (as another user it may not reach it)";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.exit_code, c.drawn ? 0 : 255);
    EXPECT_EQ(box.exists(out + "/s6.nas"), c.drawn);
    if (temp) {
      EXPECT_EQ(temp->entries(), std::vector<std::string>{});
    }
    EXPECT_EQ(box.read("canary.txt"), kCanary);
  }
}

struct NamingCase {
  const char* name;
  std::vector<std::string> args;  // after -v -x -p40
  std::string console;
};

// A source that fails is named before its lines when the run has several
// sources, the same with one worker and with many; a run of one source,
// given alone or as the one source of a directory, keeps its console.
TEST(Processes, EveryFailureOfSeveralSourcesNamesItsSource) {
  const std::string open_line = "1 : '{ (Begin)' structure not completed\n";
  const std::string missing = "'fopen' error 02\nSource file could not be opened\n";
  const NamingCase cases[] = {
      {"one source", {"open.c"}, open_line},
      {"the one source of a directory", {"one"}, open_line},
      {"several, one worker",
       {"-j1", "open.c", "a.c", "missing.c"},
       failed_source("open.c", 4) + open_line + generated("a.nas") + failed_source("missing.c", 2) +
           missing},
      {"several, three workers",
       {"-j3", "open.c", "a.c", "missing.c"},
       failed_source("open.c", 4) + open_line + generated("a.nas") + failed_source("missing.c", 2) +
           missing},
      {"a path through a regular file",
       {"-j2", "a.c", "file/"},
       generated("a.nas") + failed_source("file/", 2) +
           "'fopen' error 20\nSource file could not be opened\n"},
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("open.c", "{\n");
    box.write("a.c", kLoop);
    box.write("file", kCanary);
    write_in_dirs(box, "one/open.c", "{\n");
    std::vector<std::string> args = {"-v", "-x", "-p40"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = box.run(args);
    EXPECT_EQ(r.out, c.console);
    EXPECT_EQ(box.read("file"), kCanary);
  }
}

// A site reads a source to know whether it changed: one that is not a
// regular file (a pipe that nobody writes, a device that never ends) is
// refused with a line of its own and gets no page, and the run does not
// wait for it; a source that becomes a pipe after a build is refused the
// same way, and its page goes.
TEST(Processes, ASiteRefusesSourcesThatAreNotRegularFiles) {
  Sandbox box;
  box.write("canary.txt", kCanary);
  box.write("a.c", kLoop);
  box.write("x.c", kIfElse);
  ASSERT_EQ(::mkfifo(box.path("pipe.c").c_str(), 0600), 0);
  RunResult r =
      box.run_timed({"-v", "-x", "-p40", "-s", "-osite", "pipe.c", "/dev/zero", "a.c", "x.c"}, 20);
  EXPECT_EQ(r.out,
            "'pipe.c' not drawn: not a regular file\n"
            "'/dev/zero' not drawn: not a regular file\n"
            "Site 'site/index.html' written: 2 sources, 2 drawn anew\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_FALSE(box.exists("site/pipe.c.html"));
  EXPECT_TRUE(box.exists("site/x.c.html"));

  ASSERT_EQ(::unlink(box.path("x.c").c_str()), 0);
  ASSERT_EQ(::mkfifo(box.path("x.c").c_str(), 0600), 0);
  r = box.run_timed({"-v", "-x", "-p40", "-s", "-osite", "a.c", "x.c"}, 20);
  EXPECT_EQ(r.out,
            "'x.c' not drawn: not a regular file\n"
            "Site 'site/index.html' written: 1 sources, 0 drawn anew\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_FALSE(box.exists("site/x.c.html"));
  EXPECT_TRUE(box.exists("site/a.c.html"));
  EXPECT_EQ(box.read("canary.txt"), kCanary);
}

struct DepthCase {
  const char* name;
  std::string source;
  std::string console;  // empty: drawn
};

std::string nested_loops(int n) {
  return repeat("while (a)\n{\n", n) + "x = 1;\n" + repeat("}\n", n);
}

// Loops, ifs and switches nested more than 1,000 deep end the run with the
// line of the one too deep and exit code 4 before anything is written;
// 1,000 are drawn, and so are nested blocks, which widen nothing. (An if
// is complete once a statement other than else follows it.)
TEST(Processes, NestingDeeperThanTheBoundIsNotDrawn) {
  const DepthCase cases[] = {
      {"1,000 loops", nested_loops(1000), ""},
      {"1,001 loops", nested_loops(1001),
       "2001 : 'while' structure nested deeper than 1000 levels\n"},
      {"1,001 ifs", repeat("if (a) {\n", 1001) + "x;\n" + repeat("}\n", 1001) + "y;\n",
       "1001 : 'if' structure nested deeper than 1000 levels\n"},
      {"an else if chain of 1,001", "if (a) x;\n" + repeat("else if (a) x;\n", 1000) + "y;\n",
       "1001 : 'if' structure nested deeper than 1000 levels\n"},
      {"switches", repeat("switch (a) {\ncase 1:\n", 1001) + "x;\n" + repeat("}\n", 1001),
       "2001 : 'switch' structure nested deeper than 1000 levels\n"},
      {"5,000 blocks", repeat("{\n", 5000) + "x;\n" + repeat("}\n", 5000), ""},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("prog.c", c.source);
    RunResult r = box.run({"-v", "-x", "-g", "prog.c"});
    bool drawn = c.console.empty();
    EXPECT_EQ(r.out, drawn ? kGenerated : c.console);
    EXPECT_EQ(r.exit_code, drawn ? 0 : 4);
    EXPECT_EQ(box.exists("prog.nas"), drawn);
    EXPECT_EQ(box.exists("prog.svg"), drawn);
  }
}

}  // namespace
}  // namespace kelt::test
