// What a child process writes to a stream, kept in an unnamed temporary
// file, so that memory does not grow with it.
#pragma once

#include <cstdio>
#include <string>

namespace kelt {

class Capture {
 public:
  Capture();
  ~Capture();
  Capture(Capture&& other) noexcept;
  Capture& operator=(Capture&& other) noexcept;
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // false when the file could not be created; error() tells why
  bool ok() const { return file_ != nullptr; }
  int error() const { return error_; }
  int fd() const;
  // The bytes written so far.
  size_t size() const;
  // Copies everything written so far to out.
  void copy_to(FILE* out) const;
  // Everything written so far.
  std::string text() const;
  // Empties the file for the next writer, which writes from its start.
  void clear();

 private:
  FILE* file_ = nullptr;
  int error_ = 0;
};

// What a job wrote to one of its streams: the text itself when it was small,
// else the capture file that holds it.
class Output {
 public:
  void hold(std::string text) { text_ = std::move(text); }
  void refer(const Capture* file) { file_ = file; }
  void clear();
  size_t held() const { return text_.size(); }
  bool empty() const;
  std::string text() const;
  void copy_to(FILE* out) const;

 private:
  std::string text_;
  const Capture* file_ = nullptr;
};

}  // namespace kelt
