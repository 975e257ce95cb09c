#include "generate/cells.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/exit_codes.h"
#include "run/messages.h"
#include "workfile/write_behind.h"

namespace kelt {
namespace {

constexpr int64_t kBlock = 64 * 1024;

// Per column of the drawing, a slot tells where the bytes of the character
// of that column stand in the log: offset and length. The slot file has a
// slot for every byte of the drawing, but only the slots of kept characters
// are written, so the system stores little more than those.
struct Slot {
  int64_t from;
  int64_t len;
};

std::FILE* temp_file() {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) fatal_sys_error("tmpfile", kExitFatal);
  return f;
}

// A file written at its end through a buffer.
struct Appender {
  std::FILE* file = nullptr;
  char buf[kBlock];
  int64_t len = 0;
  int64_t end = 0;  // bytes appended in all

  void put(const char* bytes, int64_t n) {
    while (n > 0) {
      if (len == kBlock) flush();
      int64_t k = std::min(n, kBlock - len);
      std::memcpy(buf + len, bytes, static_cast<size_t>(k));
      len += k;
      bytes += k;
      n -= k;
      end += k;
    }
  }
  void flush() {
    if (!write_all(fileno(file), buf, len)) fatal_sys_error("write", kExitFatal);
    len = 0;
  }
};

// A file read by offset through a window of it.
struct Window {
  int handle = -1;
  char buf[kBlock];
  int64_t start = 0;
  int64_t len = 0;

  void use(int h) {
    handle = h;
    start = len = 0;
  }

  // n bytes (at most kBlock) at offset; a hole or the end reads as zeros
  const char* at(int64_t offset, int64_t n) {
    if (offset < start || offset + n > start + len) {
      start = offset;
      len = 0;
      while (len < kBlock) {
        ssize_t r = ::pread(handle, buf + len, static_cast<size_t>(kBlock - len), start + len);
        if (r < 0) fatal_sys_error("read", kExitFatal);
        if (r == 0) break;
        len += r;
      }
      std::memset(buf + len, 0, static_cast<size_t>(kBlock - len));
      len = kBlock;
    }
    return buf + (offset - start);
  }
};

// The slots of the characters of one piece of text wait here and go out
// together, as one stretch of the slot file: the columns between them hold
// the piece's own one-byte characters, whose slots no one reads.
struct SlotRun {
  static constexpr int64_t kSlots = 4096;
  std::FILE* file = nullptr;
  Slot slots[kSlots];
  int64_t first = -1;  // the drawing offset of slots[0]
  int64_t count = 0;

  void put(int64_t offset, Slot s) {
    if (first < 0 || offset < first + count - 1 || offset >= first + kSlots) {
      flush();
      first = offset;
    }
    for (int64_t i = count; i < offset - first; ++i) slots[i] = Slot{0, 0};
    slots[offset - first] = s;
    count = std::max(count, offset - first + 1);
  }
  void flush() {
    if (count > 0) write_slots(first, slots, count);
    first = -1;
    count = 0;
  }
  void write_slots(int64_t offset, const Slot* from, int64_t n) const {
    auto bytes = static_cast<size_t>(n) * sizeof(Slot);
    if (::pwrite(fileno(file), from, bytes, offset * int64_t{sizeof(Slot)}) != static_cast<ssize_t>(bytes))
      fatal_sys_error("write", kExitFatal);
  }
};

struct Aside {
  bool kept = false;
  SlotRun slots;
  Appender log;
  int64_t open_at = -1;  // drawing offset of the character zero-width ones go with
  int64_t open_from = 0;
  // the open character began in an earlier piece, whose end wrote its slot
  // with this length
  bool open_written = false;
  int64_t open_len = 0;
};
Aside aside;
// while the drawing is written again: windows over the slots and the log,
// and the drawing as it is written
Window slot_window;
Window log_window;
Appender out;

void close_character() {
  if (aside.open_at < 0) return;
  Slot s{aside.open_from, aside.log.end - aside.open_from};
  if (!aside.open_written)
    aside.slots.put(aside.open_at, s);
  else if (s.len != aside.open_len)
    aside.slots.write_slots(aside.open_at, &s, 1);
  aside.open_at = -1;
  aside.open_written = false;
}

void close_files() {
  for (std::FILE* f : {aside.slots.file, aside.log.file, out.file})
    if (f != nullptr) std::fclose(f);
  aside.slots.file = aside.log.file = out.file = nullptr;
}

// The bytes of the character kept for the column at offset.
void put_character(int64_t offset) {
  Slot s;
  std::memcpy(&s, slot_window.at(offset * int64_t{sizeof s}, sizeof s), sizeof s);
  for (int64_t done = 0; done < s.len;) {
    int64_t k = std::min(s.len - done, kBlock);
    out.put(log_window.at(s.from + done, k), k);
    done += k;
  }
}

// Copies the drawing into out, each marker replaced.
void write_again(int in) {
  slot_window.use(fileno(aside.slots.file));
  log_window.use(fileno(aside.log.file));
  static char block[kBlock];
  int64_t offset = 0;
  for (ssize_t n; (n = ::read(in, block, kBlock)) != 0; offset += n) {
    if (n < 0) fatal_sys_error("read", kExitFatal);
    const char* p = block;
    const char* end = block + n;
    while (p < end) {
      const char* q = p;
      while (q < end && *q != kCellChar && *q != kCellMore) ++q;
      out.put(p, q - p);
      if (q == end) break;
      if (*q == kCellChar) put_character(offset + (q - block));
      p = q + 1;
    }
  }
  out.flush();
}

// The drawing written again goes over the old one.
void copy_back(int handle) {
  int from = fileno(out.file);
  if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(handle, 0, SEEK_SET) != 0)
    fatal_sys_error("lseek", kExitFatal);
  static char block[kBlock];
  for (ssize_t n; (n = ::read(from, block, kBlock)) != 0;) {
    if (n < 0) fatal_sys_error("read", kExitFatal);
    if (!write_all(handle, block, n)) fatal_sys_error("write", kExitFatal);
  }
  if (::ftruncate(handle, out.end) != 0) fatal_sys_error("write", kExitFatal);
}

}  // namespace

void cells_start() {
  close_files();
  aside.kept = false;
  aside.log.len = aside.log.end = 0;
  aside.open_at = -1;
  aside.open_written = false;
  aside.slots.first = -1;
  aside.slots.count = 0;
}

void cell_begin(int64_t offset, const char* bytes, int64_t n) {
  if (aside.slots.file == nullptr) {
    aside.slots.file = temp_file();
    aside.log.file = temp_file();
    aside.kept = true;
  }
  close_character();
  aside.open_at = offset;
  aside.open_from = aside.log.end;
  aside.log.put(bytes, n);
}

int64_t cell_open() { return aside.open_at; }

void cells_piece_end() {
  if (aside.open_at >= 0 && !aside.open_written) {
    aside.open_len = aside.log.end - aside.open_from;
    aside.slots.put(aside.open_at, Slot{aside.open_from, aside.open_len});
    aside.open_written = true;
  }
  aside.slots.flush();
}

bool cells_kept() { return aside.kept; }

void cell_add(const char* bytes, int64_t n) { aside.log.put(bytes, n); }

void cells_finish(int handle, const char* name) {
  if (aside.slots.file == nullptr) return;
  close_character();
  cells_piece_end();
  aside.log.flush();
  int in = ::open(name, O_RDONLY);
  if (in < 0) fatal_sys_error("open", kExitFatal);
  out.file = temp_file();
  out.len = out.end = 0;
  write_again(in);
  ::close(in);
  copy_back(handle);
  close_files();
}

}  // namespace kelt
