// A bounded write-behind buffer for a file that is written by position:
// bytes appended at its end wait in memory and go out in large writes; a
// rewrite of bytes that still wait changes them in memory, a rewrite of older
// bytes goes to the file at once. So the file ends up exactly as if every
// write had gone to it directly, with far fewer calls.
#pragma once

#include <cstdint>

#include "base/messages.h"

namespace kelt {

// Writes n bytes at the file position of handle, completing short writes;
// false, with errno set, when a write fails.
bool write_all(int handle, const char* bytes, int64_t n);

class WriteBehind {
 public:
  // storage, capacity bytes, holds what waits; a static array costs a run
  // only the pages it uses. Failures are said on con.
  WriteBehind(Console& con, char* storage, int64_t capacity)
      : con_(con), buf_(storage), capacity_(capacity) {}
  // At process exit what still waits is written (settle).
  ~WriteBehind() { settle(); }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Writes go to handle from now on; a failed write is reported under call,
  // a failed seek under "lseek", and both end the run with code 255.
  void use(int handle, const char* call);
  int handle() const { return handle_; }
  // Writes n bytes at offset, which is normally where the last append ended.
  void append(int64_t offset, const char* bytes, int64_t n);
  // Writes n bytes at offset over bytes written before.
  void rewrite(int64_t offset, const char* bytes, int64_t n);
  // Writes out what waits.
  void drain();
  // After a failure that ended the run elsewhere, what still waits is
  // written: the file keeps everything written before the failure. A write
  // that fails then is reported, and the process ends with code 255, as
  // nothing else is to be written.
  void settle();
  // Drops what waits and the handle, whose file is gone with its run.
  void forget() {
    len_ = 0;
    handle_ = -1;
  }

 private:
  enum class Failure { kNone, kSeek, kWrite };
  Failure write_at(int64_t offset, const char* bytes, int64_t n) const;
  void write_or_die(int64_t offset, const char* bytes, int64_t n);

  Console& con_;
  char* buf_;
  int64_t capacity_;
  int64_t start_ = 0;  // file offset of buf_[0]
  int64_t len_ = 0;    // bytes waiting
  int handle_ = -1;
  const char* call_ = "write";
};

}  // namespace kelt
