// Test helpers: run kelt in a private directory, read back its files,
// decode workfiles and build expected drawings from readable rows.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kelt::test {

// The console lines of a run on prog.c.
inline const std::string kStart = "Structogramm Generator Version 2.13 started\n";
inline const std::string kGenerated = "Structogramm file 'prog.nas' generated\n";
inline const std::string kNormalEnd = "Structogramm Generator Version 2.13 normal end\n";
inline const std::string kAbnormal = "Structogramm Generator Version 2.13 abnormal termination\n";

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int exit_code = -1;
  long max_rss_kb = 0;  // peak resident memory of the child
};

// Exit code of a child whose setting-up failed: the test is skipped.
inline constexpr int kCannotPrepare = 77;

// A fresh temporary directory, removed with everything in it at the end.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Names in the directory, sorted.
  std::vector<std::string> files() const;

  // Runs the kelt binary with these arguments in the directory; anything
  // it writes to standard error fails the test.
  RunResult run(const std::vector<std::string>& args) const;
  // The same with standard output on the given descriptor (output is then
  // not captured).
  RunResult run_with_stdout(const std::vector<std::string>& args, int stdout_fd) const;
  // Runs kelt with prepare called in the child right before the program
  // starts (resource limits, a timer); standard error is returned, not
  // checked. With other threads running, prepare must not allocate.
  RunResult run_prepared(const std::vector<std::string>& args,
                         const std::function<void()>& prepare) const;
  // Runs kelt like run_prepared, ended by SIGALRM when it runs longer than
  // seconds; started without a fork, which would copy the page tables of
  // this process (large in a sanitizer build) for every run.
  RunResult run_timed(const std::vector<std::string>& args, unsigned seconds) const;
  // Runs fn in a child process whose working directory is the sandbox;
  // what fn prints to standard output is returned, with the exit code
  // (0 when fn returns normally, the failure's code when a RunFailure ends
  // the run).
  RunResult run_child(const std::function<void()>& fn) const;

 private:
  std::string dir_;
};

// Runs kelt where permission bits hold: root gives up what passes over
// them first, and the child ends with kCannotPrepare if it cannot.
RunResult run_without_permission_override(const Sandbox& box, const std::vector<std::string>& args);

// Every file and directory below the sandbox, by its path there, sorted.
std::vector<std::string> tree(const Sandbox& box);
// Writes the file, creating the directories of its path first.
void write_in_dirs(const Sandbox& box, const std::string& name, const std::string& bytes);

// One workfile record per line, for instance
//   "struct kw_if link=0 i=0 b=2 e=0", "text 'x = 1;\n'",
//   "element 2 kw_if fi_end_semi", "end".
// Text is shown with \n, \t, \\, \' and \xHH escapes.
std::vector<std::string> decode_workfile(const std::string& bytes);
// The node name of a workfile node reference ("root" for 0).
std::string node_name(unsigned ref);

// Builds output bytes from rows shown without their last three bytes
// (a blank, CR and LF): each row gets " \r\n"; with controls, the file
// starts with SI (0x0F) and ends with DC2 (0x12).
std::string drawing(const std::vector<std::string>& rows, bool controls = true);

// A source and the rows of its drawing.
struct SourceDrawing {
  const char* name;
  std::string source;
  std::vector<std::string> rows;
};

// Runs kelt -v -x -p40, the given options and prog.c on source, and expects
// only the result line, exit code 0 and the drawing of rows (no controls).
void expect_drawing_at_40(const std::string& source, const std::vector<std::string>& options,
                          const std::vector<std::string>& rows);

// The line that names a source that failed, before its lines, in a run of
// several sources.
std::string failed_source(const std::string& path, int code);
// The line of a drawing written under name.
std::string generated(const std::string& name);

// Lines of console output as a vector, split at line feeds.
std::vector<std::string> lines(const std::string& out);

// text, n times over.
std::string repeat(const std::string& text, size_t n);

// The rows of the drawing of "while (a) { x = 1; }\n" for lines of line_len
// bytes, each without its blank, CR and LF: the right border stands at
// line_len - 4.
std::vector<std::string> loop_rows(size_t line_len);

// The output after page splitting of pages page_width wide: a form feed
// before each page, the page's slice of every row (with its blank) and CR
// LF, the end control last.
std::string split_output(const std::vector<std::string>& rows, size_t pages, size_t page_width);

// Sets RLIMIT_FSIZE to bytes and ignores SIGXFSZ, so that a write past the
// limit fails with EFBIG instead of ending the process; false when the limit
// cannot be set.
bool limit_file_size(long long bytes);

// In a child: descriptors 0 to 2 and at most extra more, the others closed;
// ends the child with kCannotPrepare when the limit cannot be set. The leak
// check of a sanitizer build needs a descriptor of its own at the end, so it
// is left out. It allocates: for a test without other threads.
void limit_descriptors(unsigned long extra);

}  // namespace kelt::test
