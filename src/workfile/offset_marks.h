// Marks on the workfile's offsets, each with a value: one block in memory,
// then in an unnamed temporary file, so that memory does not follow the
// source's length and a small source needs no file descriptor for them: the
// analysis appends them in the order of their offsets, the generation looks
// up the mark that holds at an offset.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/messages.h"

namespace kelt {

struct OffsetMark {
  int64_t pos;
  int64_t value;
};

class OffsetMarks {
 public:
  // A failure of the file is said on con.
  explicit OffsetMarks(Console& con) : con_(con) {}
  OffsetMarks(const OffsetMarks&) = delete;
  OffsetMarks& operator=(const OffsetMarks&) = delete;
  ~OffsetMarks() { close(); }

  // Begins an empty set; the file is created when the marks outgrow memory,
  // and a failure then ends the process ("tmpfile").
  void open();
  bool is_open() const { return open_; }
  // Appends a mark; pos is at or behind that of the mark before.
  void add(int64_t pos, int64_t value);
  // The last mark at or before pos; of marks that share an offset, the last
  // holds. {-1, 0} when there is none.
  OffsetMark at(int64_t pos);
  // The offset of the first mark behind pos, or INT64_MAX.
  int64_t next_after(int64_t pos);
  // Closes and so removes the file.
  void close();

 private:
  void spill();
  OffsetMark read_mark(int64_t i);
  int64_t index_of(int64_t pos);
  void load_block(int64_t i);
  // the block that holds pos is loaded: lookups mostly go forward through
  // the same stretch of the source
  void find_block(int64_t pos);

  Console& con_;
  bool open_ = false;
  std::FILE* file_ = nullptr;
  int64_t count_ = 0;
  // the marks read in one go, from mark block_first_ on (all of them, before
  // the file is made); block_end_ is the offset of the first mark behind the
  // block, or INT64_MAX
  std::vector<OffsetMark> block_;
  int64_t block_first_ = 0;
  int64_t block_end_ = 0;
};

}  // namespace kelt
