#include "site/page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "site/source_guard.h"
#include "workfile/write_behind.h"

namespace kelt {
namespace {

constexpr size_t kSpillSize = 256 * 1024;
constexpr size_t kCompareSize = 64 * 1024;  // read of the old file at once
constexpr int kPageMode = 0666;  // less the umask, like the drawing

// The regular file of the name, to compare with; -1 for none (a link at
// the name is replaced, never read through).
int open_old(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

// Reads n bytes at offset at of fd into buf; false at its end or a failure.
bool read_at(int fd, char* buf, size_t n, int64_t at) {
  while (n > 0) {
    ssize_t got = ::pread(fd, buf, n, at);
    if (got <= 0) return false;
    buf += got;
    n -= static_cast<size_t>(got);
    at += got;
  }
  return true;
}

}  // namespace

PageFile::~PageFile() { close_old(); }

bool PageFile::open(const SiteState& st, const std::string& path) {
  buf_.clear();
  failed_ = false;
  close_old();
  matched_ = 0;
  path_ = path;
  if (is_a_source(st, path)) {
    errno = EEXIST;  // a source of the run is never written over
    return false;
  }
  old_ = open_old(path);
  return old_ >= 0 || start_new();
}

void PageFile::close_old() {
  if (old_ >= 0) ::close(old_);
  old_ = -1;
}

bool PageFile::old_holds_buffer() {
  char old[kCompareSize];
  for (size_t at = 0; at < buf_.size(); at += kCompareSize) {
    size_t n = std::min(kCompareSize, buf_.size() - at);
    if (!read_at(old_, old, n, matched_ + static_cast<int64_t>(at)) ||
        std::memcmp(old, buf_.data() + at, n) != 0)
      return false;
  }
  return true;
}

bool PageFile::start_new() {
  int error = 0;
  if (file_.create(path_, kPageMode) < 0) error = errno;
  char old[kCompareSize];
  for (int64_t at = 0; error == 0 && at < matched_; at += kCompareSize) {
    size_t n = static_cast<size_t>(std::min<int64_t>(kCompareSize, matched_ - at));
    if (!read_at(old_, old, n, at) || !write_all(file_.handle(), old, static_cast<int64_t>(n)))
      error = errno != 0 ? errno : EIO;
  }
  close_old();
  errno = error;
  return error == 0;
}

bool PageFile::write_buffer() {
  if (!failed_ && old_ >= 0) {
    if (old_holds_buffer()) {
      matched_ += static_cast<int64_t>(buf_.size());
      buf_.clear();
      return true;
    }
    failed_ = !start_new();
  }
  if (!failed_ && !write_all(file_.handle(), buf_.data(), static_cast<int64_t>(buf_.size())))
    failed_ = true;
  buf_.clear();
  return !failed_;
}

void PageFile::spill() {
  if (buf_.size() >= kSpillSize) write_buffer();
}

bool PageFile::close() {
  bool ok = write_buffer();
  struct stat st;
  if (ok && old_ >= 0) {
    // the old file ends where the new one does: nothing to write
    if (::fstat(old_, &st) == 0 && st.st_size == matched_) {
      close_old();
      return true;
    }
    ok = start_new();
  }
  if (ok) return file_.commit();
  int error = errno;
  close_old();
  file_.discard();
  errno = error;
  return false;
}

bool write_if_changed(const SiteState& st, const std::string& path, const std::string& bytes) {
  PageFile f;
  if (!f.open(st, path)) return false;
  f.out() = bytes;
  return f.close();
}

bool write_private_file(const std::string& path, const std::string& bytes) {
  int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (handle < 0) return false;
  bool ok = write_all(handle, bytes.data(), static_cast<int64_t>(bytes.size()));
  int error = errno;
  if (::close(handle) != 0 && ok) ok = false, error = errno;
  errno = error;
  return ok;
}

}  // namespace kelt
