/*
 * Keeps a stream's bytes in a temporary file and reads them back through its descriptor. A
 * writer's descriptor shares the file's offset, so reading leaves the offset alone and only clear
 * resets it. Output answers from the capture it refers to, else from its own text.
 */
#include "tree/capture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kelt {
namespace {

// Hands the file's bytes from its start to sink in pieces; read with
// pread, so that no stream buffer is allocated for it.
template <typename Sink>
void read_all(int fd, Sink sink) {
  char buf[16384];
  off_t at = 0;
  for (ssize_t n; (n = ::pread(fd, buf, sizeof buf, at)) > 0; at += n)
    sink(buf, static_cast<size_t>(n));
}

}  // namespace

// file_ is declared before error_, so errno is read after tmpfile has run.
Capture::Capture() : file_(std::tmpfile()), error_(file_ == nullptr ? errno : 0) {}

Capture::~Capture() {
  if (file_ != nullptr) std::fclose(file_);
}

Capture::Capture(Capture&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), error_(other.error_) {}

// The file held before goes to other, whose destructor closes it.
Capture& Capture::operator=(Capture&& other) noexcept {
  std::swap(file_, other.file_);
  std::swap(error_, other.error_);
  return *this;
}

int Capture::fd() const { return file_ != nullptr ? ::fileno(file_) : -1; }

size_t Capture::size() const {
  struct stat st;
  return file_ != nullptr && ::fstat(fd(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

void Capture::copy_to(FILE* out) const {
  if (file_ != nullptr)
    read_all(fd(), [out](const char* p, size_t n) { std::fwrite(p, 1, n, out); });
}

std::string Capture::text() const {
  std::string all;
  if (file_ != nullptr) read_all(fd(), [&all](const char* p, size_t n) { all.append(p, n); });
  return all;
}

// Without the seek the next writer would go on at the old offset, behind a gap of zero bytes.
void Capture::clear() {
  if (file_ == nullptr) return;
  // the offset is shared with the writer's descriptor
  if (::ftruncate(fd(), 0) == 0) ::lseek(fd(), 0, SEEK_SET);
}

// Drops the reference only: the capture belongs to someone else and must outlive its use here.
void Output::clear() {
  text_.clear();
  file_ = nullptr;
}

bool Output::empty() const { return file_ != nullptr ? file_->size() == 0 : text_.empty(); }

std::string Output::text() const { return file_ != nullptr ? file_->text() : text_; }

void Output::copy_to(FILE* out) const {
  if (file_ != nullptr) file_->copy_to(out);
  else std::fwrite(text_.data(), 1, text_.size(), out);
}

}  // namespace kelt
