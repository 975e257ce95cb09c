#include "generate/width_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/exit_codes.h"

namespace kelt {

WidthStore::~WidthStore() {
  if (file_ != nullptr) std::fclose(file_);
}

void WidthStore::write_window() {
  if (!changed_) return;
  auto bytes = static_cast<size_t>(sizeof window_);
  if (::pwrite(fileno(file_), window_, bytes, first_ * 8) != static_cast<ssize_t>(bytes))
    fatal_sys_error(con_, "pwrite", kExitFatal);
  changed_ = false;
}

int64_t* WidthStore::slot(int64_t record) {
  int64_t index = record / 8;
  if (first_ >= 0 && index >= first_ && index < first_ + kWindowSlots) return &window_[index - first_];
  if (file_ == nullptr) {
    file_ = std::tmpfile();
    if (file_ == nullptr) fatal_sys_error(con_, "tmpfile", kExitFatal);
  }
  write_window();
  first_ = index;
  // the part of the window behind the end of the file, never written, holds no width
  ssize_t got = ::pread(fileno(file_), window_, sizeof window_, first_ * 8);
  if (got < 0) fatal_sys_error(con_, "pread", kExitFatal);
  auto kept = static_cast<size_t>(got);
  std::memset(reinterpret_cast<char*>(window_) + kept, 0, sizeof window_ - kept);
  return &window_[0];
}

void WidthStore::put(int64_t record, int64_t width) {
  if (record < 0) return;
  *slot(record) = width;
  changed_ = true;
}

int64_t WidthStore::get(int64_t record) { return record < 0 ? 0 : *slot(record); }

}  // namespace kelt
