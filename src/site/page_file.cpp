#include "site/page_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "site/source_guard.h"
#include "workfile/write_behind.h"

namespace kelt {
namespace {

constexpr size_t kSpillSize = 256 * 1024;
constexpr int kPageMode = 0666;  // less the umask, like the drawing

}  // namespace

bool PageFile::open(const SiteState& st, const std::string& path) {
  buf_.clear();
  failed_ = false;
  if (is_a_source(st, path)) {
    errno = EEXIST;  // a source of the run is never written over
    return false;
  }
  return file_.create(path, kPageMode) >= 0;
}

bool PageFile::write_buffer() {
  if (!failed_ && !write_all(file_.handle(), buf_.data(), static_cast<int64_t>(buf_.size())))
    failed_ = true;
  buf_.clear();
  return !failed_;
}

void PageFile::spill() {
  if (buf_.size() >= kSpillSize) write_buffer();
}

bool PageFile::close() {
  if (write_buffer()) return file_.commit();
  int error = errno;
  file_.discard();
  errno = error;
  return false;
}

bool write_page_file(const SiteState& st, const std::string& path, const std::string& bytes) {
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
