#include "generate/page_split.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit_codes.h"
#include "base/failure.h"
#include "generate/cells.h"
#include "base/display_width.h"
#include "base/context.h"
#include "base/messages.h"
#include "base/names.h"
#include "files/run_files.h"
#include "files/same_file.h"
#include "workfile/write_behind.h"

namespace kelt {
namespace {

// How a failure on one of the files is reported: the error text after the
// system error line, and the exit code.
struct FileRole {
  int err;
  int exit_code;
};
constexpr FileRole kOutput = {kErrReopen, kExitReopen};
constexpr FileRole kSlice = {kErrSlice, kExitSlice};

[[noreturn]] void fail(Console& con, const char* call, FileRole role) {
  print_sys_error(con, call);
  print_err(con, role.err);
  fail_run(role.exit_code);
}

// The drawing passes through the split in blocks: the output is read in
// blocks of kReadBuffer bytes, small enough to stay in the processor's cache
// while their lines are cut; the slices are written through buffers that
// share kSliceBuffers bytes, and the rewritten output through one of
// kWriteBuffer bytes, which the slices are also read into. Large writes make
// the system's share of the work smaller.
constexpr size_t kReadBuffer = 64 * 1024;
constexpr size_t kSliceBuffers = 2 * 1024 * 1024;
constexpr size_t kWriteBuffer = 1024 * 1024;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The stream, or none; it has no buffer: its reader and writers hand it
// whole blocks.
File try_open(const std::string& name, const char* mode) {
  FILE* f = std::fopen(name.c_str(), mode);
  if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
  return File(f);
}

File open_file(Console& con, const std::string& name, const char* mode, FileRole role) {
  File file = try_open(name, mode);
  if (file == nullptr) fail(con, "fopen", role);
  return file;
}

// The output for its rewrite. A regular file is written over its old bytes,
// so that the system reuses the pages that hold them rather than freeing
// them and taking new ones; its writer cuts it to the length of the new text
// when closing and at a failure, so that it ends as if it had been emptied
// on opening (over tells it so). Any other file is emptied on opening.
File open_over(Console& con, const std::string& name, bool& over) {
  File file = try_open(name, "r+b");
  struct stat st;
  over = file != nullptr && ::fstat(fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode);
  if (over) return file;
  file.reset();
  return open_file(con, name, "wb", kOutput);
}

// Reads a text stream line by line, each line whole however long, with its
// line feed; CR LF comes back as one line feed, a lone CR stays. The stream
// comes in blocks; a line inside a block is handed out where it stands, only
// a line across two blocks is gathered in a string of its own.
class LineReader {
 public:
  LineReader(Console& con, FILE* f)
      : con_(con), file_(f), block_(std::make_unique_for_overwrite<char[]>(kReadBuffer)) {}

  // false at the end of the stream
  bool next(std::string_view& line) {
    carry_.clear();
    for (;;) {
      if (pos_ == end_ && !fill()) {
        line = carry_;
        return !carry_.empty();
      }
      char* lf = static_cast<char*>(std::memchr(pos_, '\n', static_cast<size_t>(end_ - pos_)));
      char* from = pos_;
      pos_ = lf != nullptr ? lf + 1 : end_;
      if (lf != nullptr && carry_.empty()) {
        line = one_line_feed(from, static_cast<size_t>(pos_ - from));
        return true;
      }
      carry_.append(from, pos_);
      if (lf == nullptr) continue;
      line = one_line_feed(carry_.data(), carry_.size());
      return true;
    }
  }

 private:
  // A read error is no end of the drawing.
  bool fill() {
    size_t n = std::fread(block_.get(), 1, kReadBuffer, file_);
    if (n == 0 && std::ferror(file_)) fail(con_, "read", kOutput);
    pos_ = block_.get();
    end_ = pos_ + n;
    return n > 0;
  }

  // The line of n bytes at p, which ends with a line feed, with a CR before
  // that line feed taken out.
  static std::string_view one_line_feed(char* p, size_t n) {
    if (n >= 2 && p[n - 2] == '\r') p[--n - 1] = '\n';
    return std::string_view(p, n);
  }

  Console& con_;
  FILE* file_;
  std::unique_ptr<char[]> block_;
  char* pos_ = nullptr;
  char* end_ = nullptr;
  std::string carry_;
};

// A text stream for writing: every line feed goes out as CR LF. The bytes
// gather in a buffer of the writer's own and go to the file in blocks. A
// failed write or close is reported, not passed over.
class TextWriter {
 public:
  // cut: the file may hold older bytes behind the text, which go.
  TextWriter(Console& con, File file, FileRole role, size_t capacity, bool cut = false)
      : con_(con),
        file_(std::move(file)),
        role_(role),
        capacity_(capacity),
        cut_(cut),
        buf_(std::make_unique_for_overwrite<char[]>(capacity)) {}

  void put(std::string_view text) {
    while (!text.empty()) {
      size_t lf = text.find('\n');
      std::string_view part = text.substr(0, lf);
      write(part.data(), part.size());
      if (lf == std::string_view::npos) break;
      write("\r\n", 2);
      text.remove_prefix(lf + 1);
    }
  }

  // A line of text that holds no line feed, and its line end.
  void put_line(std::string_view text) {
    write(text.data(), text.size());
    write("\r\n", 2);
  }

  // Copies what the file in holds from its position on, byte for byte,
  // through the buffer. A copy inside the system (copy_file_range) took
  // more time than this on ext4, with slices just written. A read that
  // fails ends the run, under the role of the file read.
  void copy_from(int in, FileRole in_role) {
    flush();
    ssize_t n;
    while ((n = ::read(in, buf_.get(), capacity_)) > 0) write_through(buf_.get(), static_cast<size_t>(n));
    if (n == 0) return;
    cut_at_failure();
    fail(con_, "read", in_role);
  }

  void close() {
    flush();
    if (cut_ && ::ftruncate(fd(), written()) != 0) fail(con_, "write", role_);
    if (std::fclose(file_.release()) != 0) fail(con_, "write", role_);
  }

  // Ends the file behind what has been written, before the process ends on
  // a failure; the failure's errno stays.
  void cut_at_failure() const {
    if (!cut_) return;
    int error = errno;
    static_cast<void>(::ftruncate(fd(), written()));
    errno = error;
  }

 private:
  void write(const char* bytes, size_t n) {
    if (n > capacity_ - len_) flush();
    if (n >= capacity_) {
      write_through(bytes, n);
      return;
    }
    std::memcpy(buf_.get() + len_, bytes, n);
    len_ += n;
  }

  void flush() {
    write_through(buf_.get(), len_);
    len_ = 0;
  }

  // Straight to the file, which the system copies into also: the stream
  // is only its holder.
  void write_through(const char* bytes, size_t n) {
    if (write_all(fd(), bytes, static_cast<int64_t>(n))) return;
    cut_at_failure();
    fail(con_, "write", role_);
  }

  int fd() const { return fileno(file_.get()); }

  // The file is written from its start on, so its position is the length
  // of what has been written.
  off_t written() const { return ::lseek(fd(), 0, SEEK_CUR); }

  Console& con_;
  File file_;
  FileRole role_;
  size_t capacity_;
  bool cut_;
  std::unique_ptr<char[]> buf_;
  size_t len_ = 0;
};

std::string slice_name(const std::string& base, int64_t i) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".n%02lld", static_cast<long long>(i));
  return base + suffix;
}

// A slice name that names the source or the output (a source called prog.n00)
// would overwrite it: that slice is not created.
void guard_slice_name(Run& run, const std::string& name) {
  if (same_file(name, run.ctx.src_name) || same_file(name, run.ctx.nas_name)) {
    errno = EEXIST;
    fail(run.con, "fopen", kSlice);
  }
}

// A slice, emptied: a link planted at its name is removed first and never
// followed, so that no file elsewhere is written through it; a name of the
// source or the output is refused.
File create_slice(Run& run, const std::string& name) {
  struct stat st;
  if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(name.c_str());
  guard_slice_name(run, name);
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (f == nullptr) {
    if (fd >= 0) ::close(fd);
    fail(run.con, "fopen", kSlice);
  }
  std::setvbuf(f, nullptr, _IONBF, 0);
  return File(f);
}

// Cuts one output line into its page slices, each a page of columns wide
// (counted by_columns, else by bytes); a line no longer than a page goes
// into none (the end control string behind the last line end).
void slice_line(const Settings& s, std::string_view line, std::vector<TextWriter>& slices,
                bool by_columns) {
  int64_t width = s.page_width;
  if (static_cast<int64_t>(line.size()) <= width) return;
  const char* ctl_start = s.ctl_table[kCtlStart];
  if (ctl_start[0] != '\0' && line[0] == ctl_start[0]) line.remove_prefix(1);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  for (TextWriter& slice : slices) {
    if (line.empty()) {
      slice.put_line("  ");
      continue;
    }
    auto n = static_cast<int64_t>(line.size());
    int64_t bytes = by_columns ? bytes_within(line.data(), n, width) : std::min(n, width);
    std::string_view part = line.substr(0, static_cast<size_t>(bytes));
    slice.put_line(part);
    line.remove_prefix(part.size());
  }
}

void write_slices(const Generation& g, const std::vector<std::string>& names) {
  Run& run = g.run;
  File in = open_file(run.con, output_file_name(run), "rb", kOutput);
  size_t slice_buffer = kSliceBuffers / names.size();
  std::vector<TextWriter> slices;
  for (const std::string& name : names) {
    slices.emplace_back(run.con, create_slice(run, name), kSlice, slice_buffer);
  }
  LineReader reader(run.con, in.get());
  std::string_view line;
  // without characters of more bytes, every byte of a line is one column
  bool by_columns = cells_kept(g);
  while (reader.next(line)) slice_line(run.settings, line, slices, by_columns);
  for (TextWriter& slice : slices) slice.close();
}

void join_slices(Run& run, const std::vector<std::string>& names) {
  const char* ctl_page = run.settings.ctl_table[kCtlPage];
  bool over = false;
  File file = open_over(run.con, output_file_name(run), over);
  TextWriter out(run.con, std::move(file), kOutput, kWriteBuffer, over);
  std::vector<File> slices;
  for (const std::string& name : names) {
    slices.push_back(try_open(name, "rb"));
    if (slices.back() != nullptr) continue;
    out.cut_at_failure();
    fail(run.con, "fopen", kSlice);
  }
  out.put(ctl_page);
  // A slice goes in as it stands: it was written here as text, so reading
  // its lines and writing them again as text would give the same bytes.
  for (size_t i = 0; i < slices.size(); ++i) {
    if (i > 0) out.put(ctl_page);
    out.copy_from(fileno(slices[i].get()), kSlice);
  }
  out.put(run.settings.ctl_table[kCtlEnd]);
  out.close();
}

}  // namespace

void page_split(const Generation& g) {
  // the slices go beside the output, named from its base
  Run& run = g.run;
  const std::string& nas_name = run.ctx.nas_name;
  std::string base = nas_name.substr(0, base_length(nas_name));
  std::vector<std::string> names;
  for (int64_t i = 0; i < run.ctx.page_count; ++i) names.push_back(slice_name(base, i));
  write_slices(g, names);
  join_slices(run, names);
  // a slice that cannot be removed is left behind: the run says so
  bool removed = true;
  for (const std::string& name : names) {
    if (::unlink(name.c_str()) == 0) continue;
    print_sys_error(run.con, "unlink");
    removed = false;
  }
  if (!removed) fail_run(kExitSlice);
}

}  // namespace kelt
