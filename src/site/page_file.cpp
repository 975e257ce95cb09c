#include "site/page_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "workfile/write_behind.h"

namespace kelt {
namespace {

constexpr size_t kSpillSize = 256 * 1024;
constexpr int kPageMode = 0666;  // less the umask, like the drawing

}  // namespace

bool PageFile::open(const std::string& path) {
  path_ = path;
  temp_ = path + ".kelt-new";
  buf_.clear();
  failed_ = false;
  handle_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, kPageMode);
  return handle_ >= 0;
}

bool PageFile::write_buffer() {
  if (!failed_ && !write_all(handle_, buf_.data(), static_cast<int64_t>(buf_.size())))
    failed_ = true;
  buf_.clear();
  return !failed_;
}

void PageFile::spill() {
  if (buf_.size() >= kSpillSize) write_buffer();
}

bool PageFile::close() {
  bool ok = write_buffer();
  int error = errno;
  if (::close(handle_) != 0 && ok) ok = false, error = errno;
  handle_ = -1;
  if (ok && std::rename(temp_.c_str(), path_.c_str()) != 0) ok = false, error = errno;
  if (!ok) ::unlink(temp_.c_str());
  errno = error;
  return ok;
}

PageFile::~PageFile() {
  if (handle_ < 0) return;
  ::close(handle_);
  ::unlink(temp_.c_str());
}

bool write_page_file(const std::string& path, const std::string& bytes) {
  PageFile f;
  if (!f.open(path)) return false;
  f.out() = bytes;
  return f.close();
}

}  // namespace kelt
