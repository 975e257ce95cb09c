#include "generate/cells.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/exit_codes.h"
#include "base/messages.h"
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

std::FILE* temp_file(Console& con) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) fatal_sys_error(con, "tmpfile", kExitFatal);
  return f;
}

// A file written at its end through a buffer.
struct Appender {
  explicit Appender(Console& c) : con(c) {}  // the buffer is left as it is

  Console& con;  // a failure is reported here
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
    if (!write_all(fileno(file), buf, len)) fatal_sys_error(con, "write", kExitFatal);
    len = 0;
  }
};

// A file read by offset through a window of it.
struct Window {
  explicit Window(Console& c) : con(c) {}  // the buffer is left as it is

  Console& con;  // a failure is reported here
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
        if (r < 0) fatal_sys_error(con, "read", kExitFatal);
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
  explicit SlotRun(Console& c) : con(c) {}  // the slots are left as they are

  Console& con;  // a failure is reported here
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
      fatal_sys_error(con, "write", kExitFatal);
  }
};

}  // namespace

// The characters kept aside, and what writes the drawing again with them.
struct CellStore {
  // failures are reported on con
  explicit CellStore(Console& con)
      : con(con), slots(con), log(con), slot_window(con), log_window(con), out(con) {}
  CellStore(const CellStore&) = delete;
  CellStore& operator=(const CellStore&) = delete;
  ~CellStore() { close_files(); }

  void close_files() {
    for (std::FILE* f : {slots.file, log.file, out.file})
      if (f != nullptr) std::fclose(f);
    slots.file = log.file = out.file = nullptr;
  }

  Console& con;
  bool kept = false;
  SlotRun slots;
  Appender log;
  int64_t open_at = -1;  // drawing offset of the character zero-width ones go with
  int64_t open_from = 0;
  // the open character began in an earlier piece, whose end wrote its slot
  // with this length
  bool open_written = false;
  int64_t open_len = 0;
  // while the drawing is written again: windows over the slots and the log,
  // the drawing as it is written, and the block read or copied
  Window slot_window;
  Window log_window;
  Appender out;
  char block[kBlock];
};

void CellStoreFree::operator()(CellStore* store) const { delete store; }

namespace {

// Made by the first drawing; its buffers are not cleared, so that a run
// touches only the pages it uses.
CellStore& store_of(Generation& g) {
  if (!g.cells) g.cells.reset(new CellStore(g.run.con));
  return *g.cells;
}

void close_character(CellStore& aside) {
  if (aside.open_at < 0) return;
  Slot s{aside.open_from, aside.log.end - aside.open_from};
  if (!aside.open_written)
    aside.slots.put(aside.open_at, s);
  else if (s.len != aside.open_len)
    aside.slots.write_slots(aside.open_at, &s, 1);
  aside.open_at = -1;
  aside.open_written = false;
}

// The bytes of the character kept for the column at offset.
void put_character(CellStore& c, int64_t offset) {
  Slot s;
  std::memcpy(&s, c.slot_window.at(offset * int64_t{sizeof s}, sizeof s), sizeof s);
  for (int64_t done = 0; done < s.len;) {
    int64_t k = std::min(s.len - done, kBlock);
    c.out.put(c.log_window.at(s.from + done, k), k);
    done += k;
  }
}

// Copies the drawing into out, each marker replaced.
void write_again(CellStore& c, int in) {
  c.slot_window.use(fileno(c.slots.file));
  c.log_window.use(fileno(c.log.file));
  char* block = c.block;
  int64_t offset = 0;
  for (ssize_t n; (n = ::read(in, block, kBlock)) != 0; offset += n) {
    if (n < 0) fatal_sys_error(c.con, "read", kExitFatal);
    const char* p = block;
    const char* end = block + n;
    while (p < end) {
      const char* q = p;
      while (q < end && *q != kCellChar && *q != kCellMore) ++q;
      c.out.put(p, q - p);
      if (q == end) break;
      if (*q == kCellChar) put_character(c, offset + (q - block));
      p = q + 1;
    }
  }
  c.out.flush();
}

// The drawing written again goes over the old one.
void copy_back(CellStore& c, int handle) {
  int from = fileno(c.out.file);
  if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(handle, 0, SEEK_SET) != 0)
    fatal_sys_error(c.con, "lseek", kExitFatal);
  char* block = c.block;
  for (ssize_t n; (n = ::read(from, block, kBlock)) != 0;) {
    if (n < 0) fatal_sys_error(c.con, "read", kExitFatal);
    if (!write_all(handle, block, n)) fatal_sys_error(c.con, "write", kExitFatal);
  }
  if (::ftruncate(handle, c.out.end) != 0) fatal_sys_error(c.con, "write", kExitFatal);
}

}  // namespace

void cells_start(Generation& g) {
  CellStore& aside = store_of(g);
  aside.close_files();
  aside.kept = false;
  aside.log.len = aside.log.end = 0;
  aside.open_at = -1;
  aside.open_written = false;
  aside.slots.first = -1;
  aside.slots.count = 0;
}

void cell_begin(Generation& g, int64_t offset, const char* bytes, int64_t n) {
  CellStore& aside = store_of(g);
  if (!g.canvas.written) {
    aside.kept = true;
    return;
  }
  if (aside.slots.file == nullptr) {
    aside.slots.file = temp_file(aside.con);
    aside.log.file = temp_file(aside.con);
    aside.kept = true;
  }
  close_character(aside);
  aside.open_at = offset;
  aside.open_from = aside.log.end;
  aside.log.put(bytes, n);
}

int64_t cell_open(const Generation& g) { return g.cells ? g.cells->open_at : -1; }

void cells_piece_end(Generation& g) {
  CellStore& aside = store_of(g);
  if (aside.open_at >= 0 && !aside.open_written) {
    aside.open_len = aside.log.end - aside.open_from;
    aside.slots.put(aside.open_at, Slot{aside.open_from, aside.open_len});
    aside.open_written = true;
  }
  aside.slots.flush();
}

bool cells_kept(const Generation& g) { return g.cells && g.cells->kept; }

void cell_add(Generation& g, const char* bytes, int64_t n) {
  if (g.canvas.written) store_of(g).log.put(bytes, n);
}

void cells_finish(Generation& g, int handle, const char* name) {
  CellStore& aside = store_of(g);
  if (aside.slots.file == nullptr) return;
  close_character(aside);
  cells_piece_end(g);
  aside.log.flush();
  int in = ::open(name, O_RDONLY);
  if (in < 0) fatal_sys_error(aside.con, "open", kExitFatal);
  aside.out.file = temp_file(aside.con);
  aside.out.len = aside.out.end = 0;
  write_again(aside, in);
  ::close(in);
  copy_back(aside, handle);
  aside.close_files();
}

}  // namespace kelt
