#include "files/run_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/context.h"
#include "base/exit_codes.h"
#include "base/messages.h"
#include "base/names.h"
#include "base/settings.h"
#include "files/new_file.h"
#include "files/run.h"
#include "files/same_file.h"

namespace kelt {
namespace {

// How a named file of the run is made: its access (without truncation,
// which waits until the file is taken), the mode it is created with, and
// the error text of a failure.
struct FileRole {
  int access;
  int mode;
  int err;
};

// A file that other programs keep replacing under its name is given up
// after this many tries.
constexpr int kTakeTries = 100;

// The errors of an open that the filesystem or the system cannot make
// without a name.
bool no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Waits until no other run holds the file, then holds it; false when the
// system cannot lock it.
bool take(int handle) {
  while (::flock(handle, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether the name still leads to the file taken: while a run waited, the
// file it opened may have been removed or replaced under its name.
bool still_named(int handle, const std::string& name) {
  struct stat held;
  struct stat named;
  return ::fstat(handle, &held) == 0 && ::stat(name.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Opens the file as it stands, creating it when it is missing. Only when
// that fails are the two calls made as such (creat, then open), so that the
// failure is reported as the call that meets it. -1 after its line.
int create_or_open(Console& con, const std::string& name, const FileRole& role) {
  int handle = ::open(name.c_str(), role.access | O_CREAT | O_CLOEXEC, role.mode);
  if (handle >= 0) return handle;
  handle = ::creat(name.c_str(), static_cast<mode_t>(role.mode));
  if (handle < 0) {
    print_sys_error(con, "creat");
    return -1;
  }
  ::close(handle);
  handle = ::open(name.c_str(), role.access | O_CLOEXEC);
  if (handle < 0) print_sys_error(con, "open");
  return handle;
}

// The call that failed to make the open file the run's own and empty, or
// null: it is taken, still has its name, and is emptied when it is a
// regular file that holds something (a device or a pipe is written as it is).
const char* make_own(int handle, const std::string& name, bool& renamed) {
  if (!take(handle)) return "flock";
  renamed = !still_named(handle, name);
  struct stat st;
  if (renamed || ::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return nullptr;
  return ::ftruncate(handle, 0) == 0 ? nullptr : "creat";
}

// Creates or opens the file of the name, takes it for this run and empties
// it; a clash (the name leads to another file of the run) is refused. The
// handle, or -1 after the failed call's line and the role's error text.
int create_taken(Console& con, const std::string& name, const FileRole& role, bool clash) {
  if (clash) {
    errno = EEXIST;
    print_sys_error(con, "creat");
    print_err(con, role.err);
    return -1;
  }
  for (int tries = 0; tries < kTakeTries; ++tries) {
    int handle = create_or_open(con, name, role);
    if (handle < 0) break;
    bool renamed = false;
    const char* failed = make_own(handle, name, renamed);
    if (failed == nullptr && !renamed) return handle;
    if (failed != nullptr) print_sys_error(con, failed);
    ::close(handle);
    if (failed != nullptr) break;
  }
  print_err(con, role.err);
  return -1;
}

}  // namespace

std::string directory_of(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

int open_regular(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))) return fd;
  ::close(fd);
  errno = EINVAL;
  return -1;
}

int64_t file_bound(const std::string& src_name) {
  constexpr int64_t kBase = kLeastFileBound;
  constexpr int64_t kPerByte = 64;
  struct stat st;
  if (::stat(src_name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kBase;
  constexpr int64_t kMost = (std::numeric_limits<int64_t>::max() - kBase) / kPerByte;
  return kBase + std::min<int64_t>(st.st_size, kMost) * kPerByte;
}

std::string temp_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : P_tmpdir;
}

int create_unique_unlinked(const std::string& dir, const char*& call) {
  std::string name = dir + "/.kelt-wrk-XXXXXX";
  call = "creat";
  int handle = ::mkostemp(name.data(), O_CLOEXEC);
  if (handle < 0) return -1;
  if (::unlink(name.c_str()) == 0) return handle;
  int error = errno;
  ::close(handle);
  errno = error;
  call = "unlink";
  return -1;
}

int create_unnamed(const std::string& dir, int mode, const char*& call) {
  call = "creat";
  int handle = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, mode);
  if (handle >= 0 || !no_unnamed_files(errno)) return handle;
  return create_unique_unlinked(dir, call);
}

void set_whole_stem(RunFiles& files, const std::string& stem) { files.whole_stem = stem; }

// With -w the workfile is <base>.wrk beside the output. Otherwise it has no
// name and goes in the output's directory, or, with -l, which writes no
// output, in the directory of temporary files.
bool open_workfile(Run& run, const std::string& output_dir, bool listing) {
  Workfile& w = run.files.workfile;
  bool named = (run.ctx.out_flags & kKeepWorkfile) != 0;
  if (named) {
    run.ctx.wrk_name = make_name(output_dir, run.files.whole_stem, run.ctx.src_name,
                                 run.settings.name_table[kExtWrk]);
    // a derived name that leads to the source would truncate it
    FileRole role = {run.settings.wrk_access & ~O_TRUNC, run.settings.create_mode, kErrWorkfile};
    w.handle = create_taken(run.con, run.ctx.wrk_name, role,
                            same_file(run.ctx.wrk_name, run.ctx.src_name));
  } else {
    const char* call = nullptr;
    std::string dir = listing ? temp_directory() : directory_of(run.ctx.nas_name);
    w.handle = create_unnamed(dir, run.settings.create_mode, call);
    if (w.handle < 0) {
      print_sys_error(run.con, call);
      print_err(run.con, kErrWorkfile);
    }
  }
  if (w.handle < 0) return false;
  wrk_start(w, file_bound(run.ctx.src_name));
  return true;
}

// A named workfile is removed while the run still holds it, so that a run
// waiting for it finds its name gone. A kept workfile whose close fails may
// not hold what was written; an unnamed one is gone with its handle,
// whatever the close says.
void close_workfile(Run& run, bool remove) {
  int handle = run.files.workfile.handle;
  run.files.workfile.handle = -1;
  bool named = !run.ctx.wrk_name.empty();
  if (named && remove && ::unlink(run.ctx.wrk_name.c_str()) != 0)
    print_sys_error(run.con, "unlink");
  if (::close(handle) != 0 && named && !remove) fatal_sys_error(run.con, "close", kExitFatal);
}

namespace {

// The output's name leads to a file that is written as it is: a device
// or a pipe, not a regular file, nor a link, which is replaced.
bool written_in_place(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
}

// Holds the regular file of the name, once no other run holds it; a name
// that cannot be opened (none there, a link) is left to the creation of the
// new file to report. false after the failed call's line.
bool hold_name(Console& con, RunFiles& files, const std::string& name) {
  for (int tries = 0; tries < kTakeTries; ++tries) {
    int handle = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) return true;
    if (!take(handle)) {
      print_sys_error(con, "flock");
      ::close(handle);
      return false;
    }
    if (still_named(handle, name)) {
      files.held_name = handle;
      return true;
    }
    ::close(handle);
  }
  return true;
}

}  // namespace

bool open_output(Run& run, bool clash) {
  if (clash || written_in_place(run.ctx.nas_name)) {
    FileRole role = {run.settings.nas_access, run.settings.nas_mode, kErrOutput};
    run.ctx.nas_handle = create_taken(run.con, run.ctx.nas_name, role, clash);
    return run.ctx.nas_handle >= 0;
  }
  if (hold_name(run.con, run.files, run.ctx.nas_name)) {
    run.ctx.nas_handle =
        run.files.new_output.create(run.ctx.nas_name, static_cast<mode_t>(run.settings.nas_mode));
    if (run.ctx.nas_handle >= 0) return true;
    print_sys_error(run.con, "creat");
  }
  print_err(run.con, kErrOutput);
  return false;
}

const std::string& output_file_name(const Run& run) {
  const NewFile& out = run.files.new_output;
  return out.handle() >= 0 ? out.open_name() : run.ctx.nas_name;
}

namespace {

// Lets other runs take the output's name.
void release_name(RunFiles& files) {
  if (files.held_name >= 0) ::close(files.held_name);
  files.held_name = -1;
}

}  // namespace

void drop_output(Run& run) {
  if (run.files.new_output.handle() >= 0) run.files.new_output.discard();
  else if (run.ctx.nas_handle >= 0) ::close(run.ctx.nas_handle);
  run.ctx.nas_handle = -1;
  release_name(run.files);
}

void close_output(Run& run) {
  int handle = run.ctx.nas_handle;
  run.ctx.nas_handle = -1;
  if (run.files.new_output.handle() >= 0) {
    if (!run.files.new_output.commit()) fatal_sys_error(run.con, "rename", kExitFatal);
  } else if (::close(handle) != 0) {
    fatal_sys_error(run.con, "close", kExitFatal);
  }
  release_name(run.files);
}

// The output goes first: a workfile write that fails now ends the process.
// The workfile's buffer, which ctx_init allocated, is released.
void run_files_reset(Run& run) {
  RunFiles& files = run.files;
  if (run.ctx.nas_handle >= 0) drop_output(run);
  if (files.workfile.handle >= 0) {
    wrk_settle(files.workfile);
    ::close(files.workfile.handle);
  }
  wrk_forget(files.workfile);
  lmap_close(files.lines);
  cmap_close(files.comments);
  fidx_close(files.functions);
  std::free(files.workfile.wbuf.base);
  files.workfile.wbuf = {};
  files.whole_stem.clear();
}

}  // namespace kelt
