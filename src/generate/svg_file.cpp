/*
 * Writes one picture at a time through a memory buffer, from create through repeated spill calls
 * to finish, which fills in the height. Offsets count flushed bytes plus buffered ones, so a place
 * noted earlier can be overwritten wherever it now lies. A negative handle_ means that no picture
 * is open, and a failure leaves it so.
 */
#include "generate/svg_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/context.h"
#include "base/messages.h"
#include "base/names.h"
#include "files/same_file.h"
#include "base/settings.h"
#include "workfile/write_behind.h"

namespace kelt {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
// The height, with its closing quote and blanks behind it up to this width:
// room for any height, without leading zeros.
constexpr int kHeightField = 16;

}  // namespace

bool SvgFile::create() {
  if (named_.empty())
    name_ = make_name(run_.opt.output_dir, run_.files.whole_stem, run_.ctx.src_name,
                      run_.settings.name_table[kExtSvg]);
  else
    name_ = named_;
  bool clash = same_file(name_, run_.ctx.src_name) || same_file(name_, run_.ctx.wrk_name) ||
               same_file(name_, run_.ctx.nas_name);
  // Set by hand since no system call failed, so that print_sys_error has a reason to print.
  if (clash) errno = EEXIST;
  // created like the drawing, under a new name until it is finished; a
  // picture named by the run goes into its own private directory as it is
  auto mode = static_cast<mode_t>(run_.settings.nas_mode);
  constexpr int kPrivate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  if (clash) handle_ = -1;
  else handle_ = named_.empty() ? file_.create(name_, mode) : ::open(name_.c_str(), kPrivate, mode);
  if (handle_ < 0) {
    print_sys_error(run_.con, "creat");
    print_err(run_.con, kErrPicture);
    return false;
  }
  buf_.clear();
  written_ = 0;
  height_places_ = 0;
  return true;
}

void SvgFile::keep_height_place() {
  // Only the position is limited to two; the placeholder itself is appended on every call.
  if (height_places_ < 2) height_at_[height_places_++] = written_ + static_cast<int64_t>(buf_.size());
  buf_ += "0\"";
  buf_.append(kHeightField - 2, ' ');
}

bool SvgFile::rewrite(int64_t at, const std::string& bytes) {
  // The buffer is flushed as a whole, so a place appended in one go lies entirely on one side of
  // written_. With written_ at 65600, offset 65700 is index 100 of the buffer. In the file, pwrite
  // leaves the position for later appends alone.
  if (at >= written_) {
    buf_.replace(static_cast<size_t>(at - written_), bytes.size(), bytes);
    return true;
  }
  if (handle_ < 0) return false;
  if (::pwrite(handle_, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size()))
    return fail("write");
  return true;
}

bool SvgFile::spill() { return buf_.size() < kBufferSize || flush(); }

bool SvgFile::finish(int64_t height) {
  // The places may still be in the buffer, so it must reach the file before they are overwritten
  // there.
  if (!flush()) return false;
  char field[kHeightField + 24];
  // Pads beyond the field, of which 16 bytes are written: 480 gives three digits, the quote and 12
  // blanks, covering the placeholder exactly.
  std::snprintf(field, sizeof field, "%lld\"%*s", static_cast<long long>(height), kHeightField, "");
  for (int i = 0; i < height_places_; ++i) {
    if (::pwrite(handle_, field, kHeightField, height_at_[i]) != kHeightField) return fail("write");
  }
  int handle = handle_;
  // Cleared first, so that drop, called by fail or the destructor, neither closes the handle again
  // nor unlinks a finished named picture.
  handle_ = -1;
  if (!named_.empty()) return ::close(handle) == 0 || fail("close");
  if (!file_.commit()) return fail("rename");
  return true;
}

void SvgFile::drop() {
  if (!named_.empty() && handle_ >= 0) {
    ::close(handle_);
    ::unlink(name_.c_str());
  }
  file_.discard();
  handle_ = -1;
}

bool SvgFile::flush() {
  // After a failure this returns false without a second report.
  if (handle_ < 0) return false;
  if (!write_all(handle_, buf_.data(), static_cast<int64_t>(buf_.size()))) return fail("write");
  written_ += static_cast<int64_t>(buf_.size());
  buf_.clear();
  return true;
}

bool SvgFile::fail(const char* call) {
  // Reported before drop, whose own calls could change errno.
  print_sys_error(run_.con, call);
  print_err(run_.con, kErrPicture);
  drop();
  buf_.clear();
  return false;
}

}  // namespace kelt
