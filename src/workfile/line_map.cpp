#include "workfile/line_map.h"

#include <unistd.h>

#include <cstdio>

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
// the last mark looked up and the one after it: lookups mostly go forward
// through the same few lines
LineMark near = {0, 0};
LineMark next = {-1, 0};

LineMark mark_at(int64_t i) {
  LineMark m{};
  if (::pread(::fileno(map_file), &m, sizeof m, static_cast<off_t>(i * sizeof m)) != sizeof m)
    fatal_sys_error("read", kFatal);
  return m;
}

}  // namespace

void lmap_open() {
  map_file = std::tmpfile();
  if (map_file == nullptr) fatal_sys_error("tmpfile", kFatal);
  count = 0;
  near = {0, 0};
  next = {-1, 0};
}

bool lmap_is_open() { return map_file != nullptr; }

void lmap_note(int64_t pos, int64_t line) {
  LineMark m{pos, line};
  if (std::fwrite(&m, sizeof m, 1, map_file) != 1) fatal_sys_error("write", kFatal);
  ++count;
}

// Binary search for the last mark at or before pos, unless it is the one
// found last time; of lines that put no text, the marks share an offset and
// the last of them holds.
int64_t lmap_line(int64_t pos) {
  if (pos >= near.pos && (next.pos < 0 || pos < next.pos) && near.line > 0) return near.line;
  if (std::fflush(map_file) != 0) fatal_sys_error("write", kFatal);
  int64_t lo = 0, hi = count;  // the answer is the last index below hi with pos <= wanted
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    if (mark_at(mid).pos <= pos) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return 0;
  int64_t i = lo - 1;
  near = mark_at(i);
  next = i + 1 < count ? mark_at(i + 1) : LineMark{-1, 0};
  return near.line;
}

void lmap_close() {
  if (map_file != nullptr) std::fclose(map_file);
  map_file = nullptr;
  count = 0;
}

}  // namespace kelt
