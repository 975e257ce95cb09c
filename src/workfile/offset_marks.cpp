/*
 * Appends offset marks in rising order and finds the one that holds at an offset. Up to 4096 marks
 * stay in the block in memory; the next one moves them to a temporary file, and from then on the
 * block is a window that find_block loads for both lookups.
 */
#include "workfile/offset_marks.h"

#include <unistd.h>

#include <algorithm>

#include "base/exit_codes.h"
#include "base/messages.h"

namespace kelt {
namespace {

constexpr int64_t kBlockMarks = 4096;

}  // namespace

void OffsetMarks::open() {
  close();
  open_ = true;
  block_first_ = 0;
  block_end_ = INT64_MAX;
}

// The marks move from memory into the file when they outgrow one block.
void OffsetMarks::spill() {
  file_ = std::tmpfile();
  if (file_ == nullptr) fatal_sys_error(con_, "tmpfile", kExitFatal);
  if (std::fwrite(block_.data(), sizeof(OffsetMark), block_.size(), file_) != block_.size())
    fatal_sys_error(con_, "write", kExitFatal);
  block_.clear();
}

void OffsetMarks::add(int64_t pos, int64_t value) {
  OffsetMark m{pos, value};
  ++count_;
  if (file_ == nullptr && block_.size() < static_cast<size_t>(kBlockMarks)) {
    block_.push_back(m);
    return;
  }
  if (file_ == nullptr) spill();
  if (std::fwrite(&m, sizeof m, 1, file_) != 1) fatal_sys_error(con_, "write", kExitFatal);
  // A block loaded by a lookup may have an outdated end once a mark is appended, so it is dropped.
  block_.clear();
}

OffsetMark OffsetMarks::read_mark(int64_t i) {
  OffsetMark m{};
  // pread leaves the file position alone, so later appends still go to the end.
  if (::pread(::fileno(file_), &m, sizeof m, static_cast<off_t>(i * sizeof m)) != sizeof m)
    fatal_sys_error(con_, "read", kExitFatal);
  return m;
}

// The index of the last mark at or before pos, -1 when there is none.
int64_t OffsetMarks::index_of(int64_t pos) {
  // lo ends as the number of marks at or before pos: with offsets 10, 20, 20, 30 and pos 20 it is
  // 3, so the index is 2.
  int64_t lo = 0, hi = count_;
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    if (read_mark(mid).pos <= pos)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo - 1;
}

void OffsetMarks::load_block(int64_t i) {
  // Starting 512 marks early keeps short steps back inside the block: for i = 10000 it begins at
  // mark 9488.
  block_first_ = std::max<int64_t>(0, i - kBlockMarks / 8);
  int64_t n = std::min(kBlockMarks, count_ - block_first_);
  block_.resize(static_cast<size_t>(n));
  ssize_t bytes = n * static_cast<ssize_t>(sizeof(OffsetMark));
  if (::pread(::fileno(file_), block_.data(), static_cast<size_t>(bytes),
              static_cast<off_t>(block_first_ * sizeof(OffsetMark))) != bytes)
    fatal_sys_error(con_, "read", kExitFatal);
  block_end_ = block_first_ + n < count_ ? read_mark(block_first_ + n).pos : INT64_MAX;
}

// The first block also holds the offsets before its first mark.
void OffsetMarks::find_block(int64_t pos) {
  // With pos below block_end_, no mark behind the block can share its offset.
  bool held = !block_.empty() && (block_first_ == 0 || pos >= block_.front().pos) && pos < block_end_;
  if (held || count_ == 0 || file_ == nullptr) return;
  // pread goes past the stream's buffer, so marks still waiting there must reach the file first.
  if (std::fflush(file_) != 0) fatal_sys_error(con_, "write", kExitFatal);
  load_block(std::max<int64_t>(index_of(pos), 0));
}

OffsetMark OffsetMarks::at(int64_t pos) {
  find_block(pos);
  auto after = std::upper_bound(block_.begin(), block_.end(), pos,
                                [](int64_t p, const OffsetMark& m) { return p < m.pos; });
  return after == block_.begin() ? OffsetMark{-1, 0} : *(after - 1);
}

int64_t OffsetMarks::next_after(int64_t pos) {
  find_block(pos);
  auto after = std::upper_bound(block_.begin(), block_.end(), pos,
                                [](int64_t p, const OffsetMark& m) { return p < m.pos; });
  // Behind the block's last mark the answer is block_end_, known without loading the next block.
  return after != block_.end() ? after->pos : block_.empty() ? INT64_MAX : block_end_;
}

void OffsetMarks::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  open_ = false;
  count_ = 0;
  block_.clear();
  block_.shrink_to_fit();
}

}  // namespace kelt
