// Fuzz target: one whole kelt run per input, in-process, in a private
// temporary directory. The first bytes of the input choose the options (only
// valid letters), the rest is the source. Every run must keep the invariants
// of tests/corpus/invariants.h; a broken one aborts with its description.
// With bit 0x08 of byte 3 the rest is up to three sources, split at the
// bytes 0x01, drawn with -o and -j in one run: its console, exit code and
// files must be those of the sources run one by one (each that fails named
// before its lines). With bit 0x80 of byte 4
// a second run on the same source goes on at the same time (see other_args).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corpus/invariants.h"
#include "run/command.h"

namespace {

using kelt::test::RunFacts;

constexpr size_t kHeaderSize = 5;
const char kSource[] = "src.c";
const char kOtherConsole[] = "console2";  // the console of a second run

int console_fd = -1;

std::string number(unsigned value, unsigned below) { return std::to_string(value % below); }

// Header bytes: 0 switches (c, x, w, v, t, two bits for k), 1 block size
// and, in its top bit, -m, 2 and 3 page width, 4 empty-block mode and size.
// A zero value leaves its option out; values outside the accepted ranges are
// given too. Bits 0x40 and 0x20 of byte 3 add -l and -f, whose names its
// two lowest bits choose, and bit 0x10 adds -g. Bit 0x08 of byte 3 asks for
// several sources (with -j3 when bit 0x04 is set too, else -j2). The two top
// bits of byte 4 start a second run (below); its other bits choose -e.
const char* const kFunctionNames[] = {"main", "f", "f,g", "foo,main,zz"};

std::vector<std::string> options_of(const uint8_t* h, RunFacts& f) {
  std::vector<std::string> args;
  uint8_t s = h[0];
  if (s & 0x01) args.push_back("-c");
  if (s & 0x02) args.push_back("-x"), f.controls = false;
  if (s & 0x04) args.push_back("-w"), f.keep_workfile = true;
  if (s & 0x08) args.push_back("-v"), f.quiet = true;
  if (s & 0x10) args.push_back(s & 0x80 ? "-tf" : "-t"), f.trace = true;
  const char* const keep[] = {nullptr, "-k", "-kc", "-ks"};
  if (const char* k = keep[(s >> 5) & 0x03]) args.push_back(k);
  if (h[1] & 0x80) args.push_back("-m");
  if (uint8_t block = h[1] & 0x7f; block != 0) {
    std::string value = number(block, 110);
    args.push_back("-b" + value);
  }
  unsigned page = h[2] | unsigned{h[3]} << 8;
  if (page != 0) {
    std::string value = number(page, 1100);
    args.push_back((page & 0x8000 ? "-p=" : "-p") + value);
    int width = std::atoi(value.c_str());
    if (width > 9 && width < 1000) f.page_width = width;
  }
  if (h[3] & 0x40) args.push_back("-l"), f.list = true;
  if (h[3] & 0x20) {
    std::string names = kFunctionNames[h[3] & 0x03];
    args.push_back("-f" + names);
    for (size_t at = 0, comma; at <= names.size(); at = comma + 1) {
      comma = std::min(names.find(',', at), names.size());
      f.functions.push_back(names.substr(at, comma - at));
    }
  }
  if (h[3] & 0x10) args.push_back("-g"), f.picture = true;
  if (uint8_t empty = h[4] & 0x3f; empty != 0) {
    const char* const modes[] = {"-e", "-ea", "-er"};
    args.push_back(modes[empty % 3] + number(empty / 3, 110));
  }
  return args;
}

bool several_sources(const uint8_t* data, size_t size) {
  return size >= kHeaderSize && (data[3] & 0x08);
}

void write_file(const char* name, const uint8_t* data, size_t size) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);
}

std::string read_fd(int fd) {
  std::string bytes;
  char buf[65536];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  return bytes;
}

// Reads the output and the names of the other files, and removes them all.
void collect_files(RunFacts& f) {
  int fd = ::open(f.nas_name.c_str(), O_RDONLY);
  f.output_exists = fd >= 0;
  if (fd >= 0) {
    f.output = read_fd(fd);
    ::close(fd);
  }
  int wrk = ::open(f.wrk_name.c_str(), O_RDONLY);
  if (wrk >= 0) {
    f.workfile = read_fd(wrk);
    ::close(wrk);
  }
  int svg = f.picture ? ::open(f.svg_name.c_str(), O_RDONLY) : -1;
  f.picture_exists = svg >= 0;
  if (svg >= 0) {
    f.picture_bytes = read_fd(svg);
    ::close(svg);
  }
  DIR* dir = ::opendir(".");
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || name == "console" || name == kOtherConsole) continue;
    bool picture = f.picture && name == f.svg_name;
    if (name != kSource && name != f.nas_name && !picture) f.other_files.push_back(name);
    names.push_back(name);
  }
  ::closedir(dir);
  std::sort(f.other_files.begin(), f.other_files.end());
  for (const std::string& name : names) ::unlink(name.c_str());
}

// Every file below the directory, by its path, with its bytes; all removed.
void take_tree(const std::string& dir, std::map<std::string, std::string>& files) {
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (!e.is_regular_file()) continue;
    int fd = ::open(e.path().c_str(), O_RDONLY);
    files[e.path().string()] = fd >= 0 ? read_fd(fd) : "unreadable";
    if (fd >= 0) ::close(fd);
  }
  std::filesystem::remove_all(dir, ec);
}

// One in-process run of args; its console and exit code.
int run_once(std::vector<std::string> args, std::string& console) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::ftruncate(STDOUT_FILENO, 0);
  ::lseek(STDOUT_FILENO, 0, SEEK_SET);
  int code = kelt::run_command(static_cast<int>(args.size()), argv.data());
  std::fflush(stdout);
  console = read_fd(STDOUT_FILENO);
  return code;
}

[[noreturn]] void report(const std::vector<std::string>& args,
                         const std::vector<std::string>& bad) {
  for (const std::string& a : args) std::fprintf(stderr, "%s ", a.c_str());
  std::fprintf(stderr, "\n");
  for (const std::string& b : bad) std::fprintf(stderr, "invariant broken: %s\n", b.c_str());
  std::abort();
}

// The sources one by one, then all in one run with -j: the same console
// (with the line that names each source that failed), the highest exit
// code and the same files.
void run_several(const uint8_t* data, size_t size) {
  RunFacts ignored;
  std::vector<std::string> options = {"kelt"};
  for (const std::string& o : options_of(data, ignored)) options.push_back(o);
  options.push_back("-oout");
  std::vector<std::string> names;
  const uint8_t* end = data + size;
  for (const uint8_t* at = data + kHeaderSize; names.size() < 3;) {
    const uint8_t* cut = names.size() < 2 ? std::find(at, end, 0x01) : end;
    names.push_back("s" + std::to_string(names.size()) + ".c");
    write_file(names.back().c_str(), at, static_cast<size_t>(cut - at));
    if (cut == end) break;
    at = cut + 1;
  }
  std::string one_by_one;
  int highest = 0;
  std::map<std::string, std::string> alone;
  for (const std::string& name : names) {
    std::vector<std::string> args = options;
    args.push_back(name);
    std::string console;
    int code = run_once(args, console);
    highest = std::max(highest, code);
    // in a run of several, a source that fails is named before its lines
    if (code != 0 && names.size() > 1)
      one_by_one += "Source '" + name + "' failed with exit code " + std::to_string(code) + ":\n";
    one_by_one += console;
    take_tree("out", alone);
  }
  std::vector<std::string> args = options;
  args.push_back(data[3] & 0x04 ? "-j3" : "-j2");
  args.insert(args.end(), names.begin(), names.end());
  std::string console;
  int code = run_once(args, console);
  std::map<std::string, std::string> together;
  take_tree("out", together);
  for (const std::string& name : names) ::unlink(name.c_str());
  std::vector<std::string> bad;
  if (console != one_by_one)
    bad.push_back("console differs from the runs one by one:\n" + console + "--- one by one:\n" +
                  one_by_one);
  if (code != highest)
    bad.push_back("exit code " + std::to_string(code) + ", not " + std::to_string(highest));
  if (together != alone) bad.push_back("files differ from those of the runs one by one");
  if (!bad.empty()) report(args, bad);
}

// The second run of bit 0x80 of byte 4: with its bit 0x40 the same run again,
// which writes the same files; without, -l (with -m as the first run), which
// writes nothing beside the source. Its console goes to kOtherConsole.

std::vector<std::string> other_args(const uint8_t* h, const std::vector<std::string>& first) {
  if (h[4] & 0x40) return first;
  std::vector<std::string> args = {"kelt", "-v", "-l"};
  if (h[1] & 0x80) args.push_back("-m");
  args.push_back(kSource);
  return args;
}

// Starts the second run in a child process, which ends with its exit code.
pid_t start_other(const std::vector<std::string>& args) {
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int fd = ::open(kOtherConsole, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) std::_Exit(126);
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  int code = kelt::run_command(static_cast<int>(copies.size()), argv.data());
  std::fflush(stdout);
  std::_Exit(code);
}

// Waits for the second run: its exit code and console.
RunFacts finish_other(pid_t pid) {
  RunFacts f;
  int status = 0;
  // the fuzzer's timer interrupts the wait now and then
  pid_t got;
  while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (got != pid) std::abort();
  f.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  int fd = ::open(kOtherConsole, O_RDONLY);
  f.console = read_fd(fd);
  ::close(fd);
  return f;
}

// The second run's invariants: a repeat is the first run over again, with
// the same files left; the listing run writes no file, so its facts name none.
std::vector<std::string> check_other(RunFacts other, const RunFacts& first, bool repeat) {
  if (repeat) {
    RunFacts f = first;
    f.exit_code = other.exit_code;
    f.console = other.console;
    other = f;
  } else {
    other.quiet = true;
    other.list = true;
  }
  std::vector<std::string> bad = kelt::test::check_run(other);
  for (std::string& b : bad) b = "second run: " + b;
  return bad;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string dir = (std::filesystem::temp_directory_path() / "kelt-fuzz-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr || ::chdir(dir.c_str()) != 0) std::abort();
  // the console goes to a file of the directory, read back after each run
  console_fd = ::open("console", O_RDWR | O_CREAT | O_TRUNC, 0600);
  std::fflush(stdout);
  if (console_fd < 0 || ::dup2(console_fd, STDOUT_FILENO) < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (several_sources(data, size)) {
    run_several(data, size);
    return 0;
  }
  RunFacts facts;
  std::vector<std::string> args = {"kelt"};
  const uint8_t* header = data;
  bool other = size >= kHeaderSize && (header[4] & 0x80);
  if (size >= kHeaderSize) {
    std::vector<std::string> options = options_of(data, facts);
    args.insert(args.end(), options.begin(), options.end());
    data += kHeaderSize;
    size -= kHeaderSize;
  }
  args.push_back(kSource);
  write_file(kSource, data, size);
  facts.source.assign(reinterpret_cast<const char*>(data), size);
  pid_t other_pid = other ? start_other(other_args(header, args)) : -1;
  facts.exit_code = run_once(args, facts.console);
  RunFacts other_facts = other ? finish_other(other_pid) : RunFacts{};
  collect_files(facts);

  std::vector<std::string> bad = kelt::test::check_run(facts);
  if (other) {
    std::vector<std::string> more = check_other(other_facts, facts, header[4] & 0x40);
    bad.insert(bad.end(), more.begin(), more.end());
  }
  if (!bad.empty()) report(args, bad);
  return 0;
}
