/*
 * Moves widths between a temporary file and the window in memory. Both put and get ask in_window
 * first, which loads or advances the window as needed; a slot behind it goes straight to the file.
 * These direct writes never overlap the window, so a later write-out cannot undo them.
 */
#include "generate/width_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/exit_codes.h"

namespace kelt {

WidthStore::~WidthStore() {
  if (file_ != nullptr) std::fclose(file_);
}

void WidthStore::open_file() {
  if (file_ != nullptr) return;
  file_ = std::tmpfile();
  if (file_ == nullptr) fatal_sys_error(con_, "tmpfile", kExitFatal);
}

void WidthStore::write_window() {
  if (!changed_) return;
  auto bytes = static_cast<size_t>(sizeof window_);
  if (::pwrite(fileno(file_), window_, bytes, first_ * 8) != static_cast<ssize_t>(bytes))
    fatal_sys_error(con_, "pwrite", kExitFatal);
  changed_ = false;
}

void WidthStore::move_window(int64_t index) {
  open_file();
  // Must run before first_ changes, since the old first_ says where these slots belong in the
  // file. Slot 5000 then gives first_ 4744, covering 4744 to 5767.
  write_window();
  // a quarter of the window stays behind the slot, for the boxes around it
  first_ = std::max<int64_t>(index - kWindowSlots / 4, 0);
  // the part of the window behind the end of the file, never written, holds no width
  ssize_t got = ::pread(fileno(file_), window_, sizeof window_, first_ * 8);
  if (got < 0) fatal_sys_error(con_, "pread", kExitFatal);
  auto kept = static_cast<size_t>(got);
  std::memset(reinterpret_cast<char*>(window_) + kept, 0, sizeof window_ - kept);
}

bool WidthStore::in_window(int64_t index) {
  if (first_ >= 0 && index >= first_ && index < first_ + kWindowSlots) return true;
  // False means behind a loaded window, so the file is already open for the caller's direct
  // access.
  if (first_ >= 0 && index < first_) return false;
  move_window(index);
  return true;
}

void WidthStore::rewind() {
  // Unsaved widths must reach the file first, because the next access reloads the window from it.
  if (file_ != nullptr) write_window();
  first_ = -1;
}

void WidthStore::put(int64_t record, int64_t width) {
  if (record < 0) return;
  int64_t index = record / 8;
  if (in_window(index)) {
    window_[index - first_] = width;
    changed_ = true;
  } else if (::pwrite(fileno(file_), &width, sizeof width, index * 8) != static_cast<ssize_t>(sizeof width)) {
    fatal_sys_error(con_, "pwrite", kExitFatal);
  }
}

int64_t WidthStore::get(int64_t record) {
  if (record < 0) return 0;
  int64_t index = record / 8;
  if (in_window(index)) return window_[index - first_];
  int64_t width = 0;
  ssize_t got = ::pread(fileno(file_), &width, sizeof width, index * 8);
  if (got < 0) fatal_sys_error(con_, "pread", kExitFatal);
  // A slot past the end of the file reads short and counts as 0.
  return got == static_cast<ssize_t>(sizeof width) ? width : 0;
}

}  // namespace kelt
