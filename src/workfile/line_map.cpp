#include "workfile/line_map.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "run/messages.h"

namespace kelt {
namespace {

constexpr int kFatal = 255;

struct LineMark {
  int64_t pos;
  int64_t line;
};

std::FILE* map_file = nullptr;
int64_t count = 0;
int64_t lines = 0;      // begun so far
bool mid_line = false;  // the last piece did not end its line
// The marks around the last one looked up, read in one go: lookups mostly go
// forward through the same stretch of the source. block_end is the offset
// of the first mark behind the block, or INT64_MAX.
constexpr int64_t kBlockMarks = 4096;
std::vector<LineMark> block;
int64_t block_end = 0;

LineMark mark_at(int64_t i) {
  LineMark m{};
  if (::pread(::fileno(map_file), &m, sizeof m, static_cast<off_t>(i * sizeof m)) != sizeof m)
    fatal_sys_error("read", kFatal);
  return m;
}

// The index of the last mark at or before pos, -1 when there is none;
// of lines that put no text, the marks share an offset and the last holds.
int64_t index_of(int64_t pos) {
  int64_t lo = 0, hi = count;
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    if (mark_at(mid).pos <= pos)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo - 1;
}

void load_block(int64_t i) {
  int64_t first = std::max<int64_t>(0, i - kBlockMarks / 8);
  int64_t n = std::min(kBlockMarks, count - first);
  block.resize(static_cast<size_t>(n));
  ssize_t bytes = n * static_cast<ssize_t>(sizeof(LineMark));
  if (::pread(::fileno(map_file), block.data(), static_cast<size_t>(bytes),
              static_cast<off_t>(first * sizeof(LineMark))) != bytes)
    fatal_sys_error("read", kFatal);
  block_end = first + n < count ? mark_at(first + n).pos : INT64_MAX;
}

}  // namespace

void lmap_open() {
  map_file = std::tmpfile();
  if (map_file == nullptr) fatal_sys_error("tmpfile", kFatal);
  count = 0;
  lines = 0;
  mid_line = false;
  block.clear();
}

bool lmap_is_open() { return map_file != nullptr; }

// The piece that begins a line gets the line's mark; the rest of a long
// line stands under it.
void lmap_piece(int64_t pos, bool ends) {
  bool begins = !mid_line;
  mid_line = !ends;
  if (!begins) return;
  LineMark m{pos, ++lines};
  if (std::fwrite(&m, sizeof m, 1, map_file) != 1) fatal_sys_error("write", kFatal);
  ++count;
  block.clear();
}

int64_t lmap_line(int64_t pos) {
  if (block.empty() || pos < block.front().pos || pos >= block_end) {
    if (std::fflush(map_file) != 0) fatal_sys_error("write", kFatal);
    int64_t i = index_of(pos);
    if (i < 0) return 0;
    load_block(i);
  }
  auto after = std::upper_bound(block.begin(), block.end(), pos,
                                [](int64_t p, const LineMark& m) { return p < m.pos; });
  return after == block.begin() ? 0 : (after - 1)->line;
}

int64_t lmap_lines_read() { return lines; }

void lmap_close() {
  if (map_file != nullptr) std::fclose(map_file);
  map_file = nullptr;
  count = 0;
  block.clear();
  block.shrink_to_fit();
}

}  // namespace kelt
