#include "workfile/write_behind.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/exit_codes.h"
#include "base/messages.h"

namespace kelt {
bool write_all(int handle, const char* bytes, int64_t n) {
  while (n > 0) {
    ssize_t written = ::write(handle, bytes, static_cast<size_t>(n));
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes += written;
    n -= written;
  }
  return true;
}

// The run has ended already; a write that fails here is said, and the
// process ends as after any failed write.
void WriteBehind::settle() {
  if (len_ == 0) return;
  Failure failure = write_at(start_, buf_, len_);
  len_ = 0;
  if (failure == Failure::kNone) return;
  set_console_sync(con_, nullptr);  // nothing else is written now
  print_sys_error(con_, failure == Failure::kSeek ? "lseek" : call_);
  std::fflush(stdout);
  std::_Exit(kExitFatal);
}

void WriteBehind::use(int handle, const char* call) {
  drain();
  handle_ = handle;
  call_ = call;
}

void WriteBehind::append(int64_t offset, const char* bytes, int64_t n) {
  if (n <= 0) return;
  if (len_ > 0 && (offset != start_ + len_ || len_ + n > capacity_)) drain();
  // more than the buffer holds goes out at once
  if (n > capacity_) {
    write_or_die(offset, bytes, n);
    return;
  }
  if (len_ == 0) start_ = offset;
  std::memcpy(buf_ + len_, bytes, static_cast<size_t>(n));
  len_ += n;
}

// The part that overlaps what waits changes in memory; the parts before and
// behind it go to the file.
void WriteBehind::rewrite(int64_t offset, const char* bytes, int64_t n) {
  if (n <= 0) return;
  int64_t lo = std::max(offset, start_);
  int64_t hi = std::min(offset + n, start_ + len_);
  if (lo >= hi) {
    write_or_die(offset, bytes, n);
    return;
  }
  if (offset < lo) write_or_die(offset, bytes, lo - offset);
  std::memcpy(buf_ + (lo - start_), bytes + (lo - offset), static_cast<size_t>(hi - lo));
  if (offset + n > hi) write_or_die(hi, bytes + (hi - offset), offset + n - hi);
}

void WriteBehind::drain() {
  if (len_ == 0) return;
  int64_t n = len_;
  len_ = 0;
  write_or_die(start_, buf_, n);
}

// One positioned write does the work of a seek and a write. When it fails,
// the seek and the write are made as such, so that the failure is reported
// as the call that meets it.
WriteBehind::Failure WriteBehind::write_at(int64_t offset, const char* bytes, int64_t n) const {
  while (n > 0) {
    ssize_t written = ::pwrite(handle_, bytes, static_cast<size_t>(n), offset);
    if (written <= 0) break;
    bytes += written;
    n -= written;
    offset += written;
  }
  if (n == 0) return Failure::kNone;
  if (::lseek(handle_, offset, SEEK_SET) != offset) return Failure::kSeek;
  return write_all(handle_, bytes, n) ? Failure::kNone : Failure::kWrite;
}

void WriteBehind::write_or_die(int64_t offset, const char* bytes, int64_t n) {
  Failure failure = write_at(offset, bytes, n);
  if (failure == Failure::kNone) return;
  len_ = 0;  // nothing of this file is retried at exit
  fatal_sys_error(con_, failure == Failure::kSeek ? "lseek" : call_, kExitFatal);
}

}  // namespace kelt
