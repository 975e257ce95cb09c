/*
 * Runs the kelt binary, or a function of the test program, in a child process inside a temporary
 * directory, and turns what comes back into strings that tests can compare. Sandbox::run goes
 * through run_with_stdout and run_prepared to run_child, which forks; run_timed uses posix_spawn
 * instead. Both ways end in collect, which has to drain the pipes before it waits, because a child
 * blocked on a full pipe would not exit. The other helpers decode workfile bytes, build expected
 * drawings and console lines, or set limits on the process that calls them.
 */
#include "e2e/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "analysis/syntax_graph.h"
#include "base/failure.h"

namespace kelt::test {
namespace {

// Gives up, for good, the capabilities that pass over permission bits: out
// of the bounding set, and no inheritable or ambient copy, so that the exec
// does not give them back to root.
bool lose_permission_override() {
  // Pid 0 means the calling thread. Version 3 spreads the capability bits over two 32-bit data
  // structs, hence the array.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  // Only the inheritable set is emptied; the effective set stays as read, since dropping from the
  // bounding set below needs a capability of its own. At exec, root's new permitted set is built
  // from the inheritable and bounding sets, so a capability left in either would return.
  for (__user_cap_data_struct& d : data) d.inheritable = 0;
  return ::syscall(SYS_capset, &header, data) == 0 &&
         ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0 &&
         ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
         ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
}

// ORDER NODES, as in the node table.
const char* const kNodeNames[kNodeCount] = {
    "lbrace",       "kw_if",           "kw_switch",      "kw_for",         "kw_while",
    "kw_do",        "rbrace",          "kw_elsif",       "kw_else",        "kw_case",
    "kw_default",   "cmt_open",        "cmt_line",       "char_quote",     "string_quote",
    "tab",          "assign",          "lparen",         "rparen",         "semicolon",
    "blank",        "block_beg",       "skip_brace",     "block_end",      "unrel_end",
    "cond_end",     "then_form",       "loop_beg",       "loop_body",      "loop_end_brace",
    "loop_end_semi", "doloop_beg",     "doloop_while",   "doloop_end_semi", "switch_end_brace",
    "switch_end_semi", "fi_end_1",     "fi_end_2",       "fi_end_3",       "fi_end_semi",
    "fi_end_semi_2", "cmt_close",     "cmt_slash",      "hash",           "dir_blank",
    "dir_line_end",   "macro_beg",      "macro_body",     "doloop_macro",
};

// Reads two pipes to their ends at once, so that neither can fill up.
// Reads both pipes to their ends. When seconds is not 0, the process pid
// gets SIGALRM once that much time has passed, as an alarm of its own would.
void slurp_both(int out_fd, int err_fd, std::string& out, std::string& err, pid_t pid,
                unsigned seconds) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  // Same index as fds: bytes read from fds[i] go to sinks[i].
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buf[65536];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool watching = seconds != 0;
  while (open_count > 0) {
    int wait_ms = -1;
    if (watching) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The clamp matters: a negative timeout would make poll wait without limit. A remainder
      // below one millisecond truncates to 0, so the signal may go out that fraction early.
      wait_ms = static_cast<int>(std::max<int64_t>(0, left.count()));
    }
    int ready = ::poll(fds, 2, wait_ms);
    if (ready < 0) break;
    if (ready == 0 && watching) {
      ::kill(pid, SIGALRM);
      // The signal goes out once. From here poll waits without a limit, so that output written
      // before the signal is still read up to the end of both pipes.
      watching = false;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up can be reported without POLLIN, so any event leads to a read, which then returns
      // 0 at the end of the pipe.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        // poll skips an entry with a negative descriptor. The descriptor itself stays open here;
        // collect closes it.
        fds[i].fd = -1;
        --open_count;
      } else {
        sinks[i]->append(buf, static_cast<size_t>(n));
      }
    }
  }
}

// kelt's argument list, built whole before its child starts (see
// run_prepared).
struct KeltArgs {
  // The child changes into the sandbox before the exec, so a relative path would be looked up
  // there.
  std::string program = KELT_BINARY;
  std::vector<std::string> copies;
  // Points into program and copies, so neither may change once this is filled; the null at the end
  // is what exec stops at.
  std::vector<char*> argv;
  explicit KeltArgs(const std::vector<std::string>& args) : copies(args) {
    argv.push_back(program.data());
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
  }
  // A copy's argv would still point into the strings of the object it was copied from.
  KeltArgs(const KeltArgs&) = delete;
  KeltArgs& operator=(const KeltArgs&) = delete;
};

// Reads the child's pipes to their ends, closes them and waits for it.
RunResult collect(pid_t pid, int out_fd, int err_fd, unsigned seconds) {
  RunResult result;
  slurp_both(out_fd, err_fd, result.out, result.err, pid, seconds);
  ::close(out_fd);
  ::close(err_fd);
  int status = 0;
  struct rusage usage = {};
  ::wait4(pid, &status, 0, &usage);
  // wait4 reports the usage of this one child, where getrusage would mix in earlier children.
  // Linux counts ru_maxrss in KiB.
  result.max_rss_kb = usage.ru_maxrss;
  // A death by signal is mapped as shells do it: SIGALRM, 14 on Linux, gives 142.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Little-endian, low byte first: 0F 00 gives 15. The casts keep bytes from 0x80 up from being
// sign-extended. The caller makes sure that at + 1 is inside b.
unsigned u16(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// Little-endian and signed: FF FF FF FF gives -1, as in a link of -1. The bytes are put together
// unsigned, so that the shift into bit 31 is well defined.
long s32(const std::string& b, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
  return static_cast<int32_t>(u);
}

// Keeps each record on one line and its closing quote unambiguous. Taking the bytes as unsigned
// sends those from 0x80 up to the hex branch.
std::string escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else if (c == '\'') out += "\\'";
    else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A record is its length in two bytes, which counts the whole record, a type byte, then the
// payload from offset 3. The caller has checked that len bytes are there; a type whose length does
// not fit becomes a "bad record" line instead of a read past its end.
std::string decode_record(const std::string& b, size_t at, unsigned len) {
  unsigned type = static_cast<unsigned char>(b[at + 2]);
  std::ostringstream s;
  if (type == 0 && len == 3) {
    s << "end";
  } else if ((type == 1 || type == 4) && len >= 4) {
    s << (type == 1 ? "text '" : "text+ '") << escaped(b.substr(at + 3, len - 3)) << "'";
  } else if (type == 2 && len == 15) {
    // The fields fill the 15 bytes exactly: node at 3, link at 5 (four bytes), i at 9, b at 11, e
    // at 13.
    s << "struct " << node_name(u16(b, at + 3)) << " link=" << s32(b, at + 5)
      << " i=" << u16(b, at + 9) << " b=" << u16(b, at + 11) << " e=" << u16(b, at + 13);
  } else if (type == 3 && len == 8) {
    s << "element " << static_cast<unsigned>(static_cast<unsigned char>(b[at + 3])) << " "
      << node_name(u16(b, at + 4)) << " " << node_name(u16(b, at + 6));
  } else {
    s << "bad record type=" << type << " len=" << len;
  }
  return s.str();
}

}  // namespace

Sandbox::Sandbox() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/kelt-test-XXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
}

Sandbox::~Sandbox() {
  // With an error code remove_all reports failure without a filesystem exception, which must not
  // leave a destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

// The stream is closed on return, so a child started afterwards finds the bytes in the file.
// Directories in name must exist already; write_in_dirs creates them.
void Sandbox::write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(path(name), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that is absent reads as "", just like an empty one; exists tells them apart.
std::string Sandbox::read(const std::string& name) const {
  std::ifstream f(path(name), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Sandbox::exists(const std::string& name) const {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return ::lstat(path(name).c_str(), &st) == 0;
}

std::vector<std::string> Sandbox::files() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

RunResult Sandbox::run(const std::vector<std::string>& args) const {
  return run_with_stdout(args, -1);
}

RunResult Sandbox::run_with_stdout(const std::vector<std::string>& args, int stdout_fd) const {
  // This runs after run_child has put its pipe on standard output, so the dup2 replaces the pipe's
  // last write end in the child: the parent reads an immediate end and out stays empty.
  RunResult result = run_prepared(args, [&] {
    if (stdout_fd >= 0) ::dup2(stdout_fd, STDOUT_FILENO);
  });
  // kelt writes nothing to standard error: anything there is a sanitizer report
  EXPECT_EQ(result.err, "");
  return result;
}

RunResult Sandbox::run_prepared(const std::vector<std::string>& args,
                                const std::function<void()>& prepare) const {
  // The argument list is built before the fork: when other threads run
  // (the corpus test), one of them may hold the allocator's lock at that
  // moment, and a child that allocates before exec would wait for ever.
  KeltArgs kelt(args);
  return run_child([&] {
    prepare();
    ::execv(kelt.program.c_str(), kelt.argv.data());
    // Reached only when execv fails. _Exit then leaves out the exit handlers and buffers inherited
    // from the test process.
    std::perror("execv");
    std::_Exit(127);
  });
}

RunResult Sandbox::run_timed(const std::vector<std::string>& args, unsigned seconds) const {
  KeltArgs kelt(args);
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  // The actions are carried out in the child in this order. The dup2 copies lose the close-on-exec
  // flag, while the pipe's original descriptors vanish at exec.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  ::posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
  pid_t pid = 0;
  // The error is the return value, not errno. It is checked only after this process has closed its
  // write ends, which must happen in any case: while one is open, collect would never see the end
  // of a pipe.
  int failed = ::posix_spawn(&pid, kelt.program.c_str(), &actions, nullptr, kelt.argv.data(),
                            environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (failed != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    throw std::runtime_error("posix_spawn failed");
  }
  return collect(pid, out_pipe[0], err_pipe[0], seconds);
}

RunResult Sandbox::run_child(const std::function<void()>& fn) const {
  int out_pipe[2];
  int err_pipe[2];
  // close-on-exec, so that a child started meanwhile by another thread does
  // not hold these pipes open
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  // Output still buffered here would be copied by the fork and written a second time, into the
  // capture pipe, when the child exits.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, STDIN_FILENO);
    // If standard input was closed before, open returns 0 itself, and closing it would undo the
    // redirection.
    if (null_in > STDIN_FILENO) ::close(null_in);
    if (::chdir(dir_.c_str()) != 0) std::_Exit(126);
    // a failure that ends the run ends the child, as it ends the program
    try {
      fn();
    } catch (const RunFailure& failure) {
      // exit, unlike _Exit, flushes stdio, so what fn printed reaches the pipe.
      std::exit(failure.exit_code);
    }
    std::exit(0);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  return collect(pid, out_pipe[0], err_pipe[0], 0);
}

std::vector<std::string> tree(const Sandbox& box) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(box.dir()))
    paths.push_back(entry.path().lexically_relative(box.dir()).string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

void write_in_dirs(const Sandbox& box, const std::string& name, const std::string& bytes) {
  // For "a/b.c" this creates a; for a plain name the parent is the sandbox itself, and nothing is
  // created.
  std::filesystem::create_directories(std::filesystem::path(box.path(name)).parent_path());
  box.write(name, bytes);
}

std::vector<std::string> decode_workfile(const std::string& bytes) {
  std::vector<std::string> records;
  size_t at = 0;
  while (at + 3 <= bytes.size()) {
    unsigned len = u16(bytes, at);
    // A length below 3 cannot cover its own header, and 0 would keep the loop in place for ever.
    // After the break, at still points to the bad record, so a "trailing bytes" line follows that
    // counts from there.
    if (len < 3 || at + len > bytes.size()) {
      records.push_back("bad record len=" + std::to_string(len));
      break;
    }
    records.push_back(decode_record(bytes, at, len));
    at += len;
  }
  if (at != bytes.size()) records.push_back("trailing bytes=" + std::to_string(bytes.size() - at));
  return records;
}

std::string node_name(unsigned ref) {
  if (ref == 0) return "root";
  if (ref > kNodeCount) return "bad" + std::to_string(ref);
  // References start at 1, since 0 is the root: 1 is lbrace, 2 is kw_if, and kNodeCount is the
  // last valid one.
  return kNodeNames[ref - 1];
}

std::string drawing(const std::vector<std::string>& rows, bool controls) {
  std::string out = controls ? "\x0f" : "";
  for (const std::string& row : rows) out += row + " \r\n";
  if (controls) out += "\x12";
  return out;
}

// A final line feed adds no empty line, but one in the middle does: "a\n\nb" gives "a", "" and
// "b". Text behind the last line feed is kept as a line.
std::vector<std::string> lines(const std::string& out) {
  std::vector<std::string> result;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) {
      result.push_back(out.substr(start));
      break;
    }
    result.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

std::string repeat(const std::string& text, size_t n) {
  std::string out;
  out.reserve(text.size() * n);
  for (size_t i = 0; i < n; ++i) out += text;
  return out;
}

std::vector<std::string> loop_rows(size_t line_len) {
  // Pads to line_len - 4 characters, so the border added behind it lands at that index: for 40, 36
  // characters and the border make 37, and drawing adds the last three. line_len must be at least
  // 18, as the longest start, the while label, has 14 characters.
  auto fill = [&](std::string s, char c) { return s + std::string(line_len - 4 - s.size(), c); };
  return {fill("  +", '-') + "+", fill("  | while  (a)", ' ') + "|", fill("  |  +", '-') + "+",
          fill("  |  | x = 1;", ' ') + "|", fill("  +--+", '-') + "+"};
}

std::string split_output(const std::vector<std::string>& rows, size_t pages, size_t page_width) {
  std::string out;
  for (size_t page = 0; page < pages; ++page) {
    out += '\f';
    // Page 1 at width 162 takes bytes 162 to 323 of the row with its blank. The last slice may be
    // shorter, but substr throws if a page starts beyond the row's end.
    for (const std::string& row : rows) out += (row + " ").substr(page * page_width, page_width) + "\r\n";
  }
  return out + "\x12";
}

bool limit_file_size(long long bytes) {
  // Both the ignored signal and the limit survive an exec, so calling this from prepare affects
  // kelt itself.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

std::string failed_source(const std::string& path, int code) {
  return "Source '" + path + "' failed with exit code " + std::to_string(code) + ":\n";
}

std::string generated(const std::string& name) {
  return "Structogramm file '" + name + "' generated\n";
}

void limit_descriptors(unsigned long extra) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set are kept, and the new one is joined with the colon that separates them.
  std::string options = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
  ::setenv("ASAN_OPTIONS", options.c_str(), 1);
  // Lowering the limit does not close what is already open, so inherited descriptors have to go
  // first; close on an unused number merely fails.
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  // The limit is one more than the highest number allowed: with extra 2, descriptors 3 and 4 can
  // still be opened.
  struct rlimit limit = {3 + extra, 3 + extra};
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(kCannotPrepare);
}

void expect_drawing_at_40(const std::string& source, const std::vector<std::string>& options,
                          const std::vector<std::string>& rows) {
  Sandbox box;
  box.write("prog.c", source);
  std::vector<std::string> args = {"-v", "-x", "-p40"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("prog.c");
  RunResult r = box.run(args);
  EXPECT_EQ(r.out, kGenerated);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read("prog.nas"), drawing(rows, false));
}

RunResult run_without_permission_override(const Sandbox& box, const std::vector<std::string>& args) {
  bool root = ::geteuid() == 0;
  return box.run_prepared(args, [root] {
    // The child can only report through its exit code. The lambda makes system calls without
    // allocating, as run_prepared asks when other threads run.
    if (root && !lose_permission_override()) std::_Exit(kCannotPrepare);
  });
}

}  // namespace kelt::test
