// The widths the measuring pass finds for the boxes of the reading layout,
// one slot per structure record, indexed by the record's offset / 8 (two
// structure records never share one). The slots live in an unnamed sparse
// file and pass through a window held in memory that only moves forward,
// as the records are read; a slot behind it (an outer box closing, the if
// of a column) is read or written alone. So the store takes the same memory
// whatever the length of the source.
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
  // The window goes back to the start, for a pass that reads from there.
  void rewind();

 private:
  static constexpr int64_t kWindowSlots = 1024;

  void open_file();
  void write_window();
  // The window around slot index; a changed window is written out first.
  void move_window(int64_t index);
  // Whether the slot is in the window, moved forward to it if it is ahead.
  bool in_window(int64_t index);

  Console& con_;
  std::FILE* file_ = nullptr;  // made by the first put
  int64_t window_[kWindowSlots] = {};
  int64_t first_ = -1;  // the slot in window_[0]; -1: none loaded
  bool changed_ = false;
};

}  // namespace kelt
