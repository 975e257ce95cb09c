// The widths the measuring pass finds for the boxes of the reading layout,
// one slot per structure record, indexed by the record's offset / 8 (two
// structure records never share one). The slots live in an unnamed sparse
// file and pass through a window held in memory, so the store takes the
// same memory whatever the length of the source.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/messages.h"

namespace kelt {

class WidthStore {
 public:
  explicit WidthStore(Console& con) : con_(con) {}
  WidthStore(const WidthStore&) = delete;
  WidthStore& operator=(const WidthStore&) = delete;
  ~WidthStore();

  // The width of the box of the structure record at offset record.
  void put(int64_t record, int64_t width);
  // The width put for it, 0 when none was.
  int64_t get(int64_t record);

 private:
  static constexpr int64_t kWindowSlots = 4096;

  // Makes the window hold the slot; a changed window is written out first.
  int64_t* slot(int64_t record);
  void write_window();

  Console& con_;
  std::FILE* file_ = nullptr;  // made by the first put
  int64_t window_[kWindowSlots] = {};
  int64_t first_ = -1;  // the slot in window_[0]; -1: none loaded
  bool changed_ = false;
};

}  // namespace kelt
