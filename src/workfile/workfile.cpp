#include "workfile/workfile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/console_texts.h"
#include "base/context.h"
#include "base/exit_codes.h"
#include "base/messages.h"
#include "base/settings.h"
// the wrappers alone: the payloads from the analysis' records

namespace kelt {
namespace {

void put16(char* p, uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}

void put32(char* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

uint16_t get16(const char* p) {
  return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) |
                               static_cast<unsigned char>(p[1]) << 8);
}

int32_t get32(const char* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return static_cast<int32_t>(u);
}

void put_header(char* p, int length, RecordType type) {
  put16(p, static_cast<uint16_t>(length));
  p[2] = static_cast<char>(type);
}

// Starts the writer on the workfile handle: the file ends where it ends.
void start_writer(Workfile& w) {
  w.records.use(w.handle, "write");
  off_t end = ::lseek(w.handle, 0, w.settings.whence_end);
  if (end < 0) fatal_sys_error(w.con, "lseek", kExitFatal);
  w.file_end = end;
  w.dropped_at = -1;
  w.continued = false;
  w.held_from = -1;
}

WriteBehind& writer(Workfile& w) {
  if (w.records.handle() != w.handle) start_writer(w);
  return w.records;
}

// Writes a whole record at wrk_pos, which is the end of the file or the
// offset of a structure record being rewritten.
void write_record(Workfile& w, const char* bytes, int n) {
  int64_t at = w.pos;
  if (at == w.file_end)
    writer(w).append(at, bytes, n);
  else
    writer(w).rewrite(at, bytes, n);
  w.file_end = std::max(w.file_end, at + n);
  w.pos = at + n;
  // a source that does not end (a device, a pipe never closed) must not fill the disk
  if (w.file_end > w.bound) fatal_past_bound(w.con, text(Text::kWorkfileTooLarge), w.bound, kExitFatal);
}

// Fills the window from pos on until it holds n bytes or the file ends;
// false when a read fails (errno set).
bool fill(int handle, ReadAhead& a, int64_t n) {
  int64_t keep = a.holds(a.pos, 0) ? a.start + a.len - a.pos : 0;
  std::memmove(a.bytes, a.bytes + (a.pos - a.start), static_cast<size_t>(keep));
  a.start = a.pos;
  a.len = keep;
  while (a.len < n) {
    ssize_t r = ::pread(handle, a.bytes + a.len,
                        static_cast<size_t>(ReadAhead::kSize - a.len), a.start + a.len);
    if (r < 0) return false;
    if (r == 0) break;
    a.len += r;
  }
  return true;
}

// Reads n bytes (at most a record buffer) at the read position; fewer is fatal.
void read_exact(Workfile& w, char* into, int64_t n) {
  ReadAhead& a = w.ahead;
  if (!a.holds(a.pos, n)) {
    if (!fill(w.handle, a, n)) fatal_sys_error(w.con, "read", kExitFatal);
    if (a.len < n) {
      errno = EIO;
      fatal_sys_error(w.con, "read", kExitFatal);
    }
  }
  std::memcpy(into, a.bytes + (a.pos - a.start), static_cast<size_t>(n));
  a.pos += n;
}

// The next record goes to the end of the workfile.
void seek_to_end(Workfile& w) {
  writer(w);
  w.pos = w.file_end;
}

// Writes the first n bytes of the buffered text as a record of its own.
void write_text(Workfile& w, int n) {
  WorkBuffer& b = w.wbuf;
  put_header(b.base, n + kHeaderSize, w.continued ? kRecTextMore : kRecText);
  write_record(w, b.base, n + kHeaderSize);
}

// The bytes at the end of the n text bytes at p that begin a UTF-8 sequence
// still incomplete there.
int open_sequence(const char* p, int n) {
  for (int k = 1; k <= 3 && k <= n; ++k) {
    auto c = static_cast<unsigned char>(p[n - k]);
    if ((c & 0xC0) == 0x80) continue;
    int need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > k ? k : 0;
  }
  return 0;
}

// The bytes at the end of the pending text from the held offset on, when it
// lies behind the record's first byte; 0 otherwise.
int held_bytes(const Workfile& w) {
  const WorkBuffer& b = w.wbuf;
  int64_t first = w.file_end + kHeaderSize;
  int64_t put = w.file_end + (b.put - b.base);
  return w.held_from > first && w.held_from <= put ? static_cast<int>(put - w.held_from) : 0;
}

// A full buffer goes out as a record that the next one continues; a
// character whose bytes it would split, or the held text, goes into the next
// record whole.
void flush_full(Workfile& w) {
  WorkBuffer& b = w.wbuf;
  seek_to_end(w);
  int n = static_cast<int>(b.put - b.text);
  int held = held_bytes(w);
  int keep = held > 0 ? held : open_sequence(b.text, n);
  write_text(w, n - keep);
  std::memmove(b.text, b.put - keep, static_cast<size_t>(keep));
  b.put = b.text + keep;
  w.continued = true;
  if (held > 0) w.held_from = w.file_end + kHeaderSize;
}

}  // namespace

// A handle of a new workfile may have the number of the last one, in a
// process that makes several runs.
void wrk_start(Workfile& w, int64_t bound) {
  w.bound = bound;
  start_writer(w);
  w.ahead.handle = w.handle;
  w.ahead.start = w.ahead.len = w.ahead.pos = 0;
}

StructPayload decode_struct(const char* payload) {
  return {get16(payload), get32(payload + 2), get16(payload + 6), get16(payload + 8),
          get16(payload + 10)};
}

ElementPayload decode_element(const char* payload) {
  return {static_cast<uint8_t>(payload[0]), get16(payload + 1), get16(payload + 3)};
}

void wrk_put_char(Workfile& w, char c) {
  WorkBuffer& b = w.wbuf;
  if (b.put == b.end) flush_full(w);
  // no text begins with a line end
  if (b.put == b.text && c == '\n' && !w.continued) {
    w.dropped_at = w.file_end + kHeaderSize;
    return;
  }
  *b.put++ = c;
}

void wrk_put_text(Workfile& w, const char* text, int64_t n) {
  WorkBuffer& b = w.wbuf;
  while (n > 0) {
    if (b.put == b.end) flush_full(w);
    int64_t k = std::min<int64_t>(n, b.end - b.put);
    std::memcpy(b.put, text, static_cast<size_t>(k));
    b.put += k;
    text += k;
    n -= k;
  }
}

// A text that filled its last record ends here as well: the text put next
// begins a record of its own.
void wrk_flush(Workfile& w) {
  seek_to_end(w);
  WorkBuffer& b = w.wbuf;
  if (b.put != b.text) write_text(w, static_cast<int>(b.put - b.text));
  b.put = b.text;
  w.continued = false;
}

void wrk_put_struct(Workfile& w, int64_t rec_pos, const StructPayload& p) {
  wrk_flush(w);
  w.pos = rec_pos;
  char rec[kStructRecordSize];
  put_header(rec, kStructRecordSize, kRecStruct);
  put16(rec + 3, p.node);
  put32(rec + 5, p.link_pos);
  put16(rec + 9, p.n_indent);
  put16(rec + 11, p.n_block);
  put16(rec + 13, p.n_empty);
  write_record(w, rec, kStructRecordSize);
}

void wrk_put_element(Workfile& w, const ElementPayload& p) {
  wrk_flush(w);
  char rec[kElementRecordSize];
  put_header(rec, kElementRecordSize, kRecElement);
  rec[3] = static_cast<char>(p.kind);
  put16(rec + 4, p.struct_node);
  put16(rec + 6, p.elem_node);
  write_record(w, rec, kElementRecordSize);
}

// The end record completes the file: everything that waits goes out.
void wrk_put_end(Workfile& w) {
  wrk_flush(w);
  char rec[kHeaderSize];
  put_header(rec, kHeaderSize, kRecEnd);
  write_record(w, rec, kHeaderSize);
  w.records.drain();
}

void wrk_drain(Workfile& w) { w.records.drain(); }

// The pending text goes out at the end of the file; a full buffer goes out
// before the next character, which then starts a new record.
int64_t wrk_text_pos(Workfile& w) {
  writer(w);
  const WorkBuffer& b = w.wbuf;
  if (b.put == b.end) return w.file_end + (b.end - b.base) + kHeaderSize;
  return w.file_end + (b.put - b.base);
}

int64_t wrk_dropped_pos(const Workfile& w) { return w.dropped_at; }

void wrk_hold_text(Workfile& w, int64_t from) { w.held_from = from; }

int64_t wrk_held_pos(const Workfile& w) { return w.held_from; }

int64_t wrk_held_len(Workfile& w) {
  writer(w);
  return w.file_end + (w.wbuf.put - w.wbuf.base) - w.held_from;
}

int64_t wrk_take_text(Workfile& w, int64_t from, char* into) {
  writer(w);
  WorkBuffer& b = w.wbuf;
  int64_t first = w.file_end + (b.text - b.base);
  int64_t put = w.file_end + (b.put - b.base);
  if (from < first || from > put) return -1;
  int64_t n = put - from;
  std::memcpy(into, b.put - n, static_cast<size_t>(n));
  b.put -= n;
  return n;
}

int64_t wrk_end_pos(Workfile& w) {
  writer(w);
  return w.file_end;
}

// Inside the window only the read position moves; elsewhere the system
// seeks, so that an offset it refuses is reported as before.
void wrk_seek(Workfile& w) {
  w.records.drain();
  if (w.ahead.handle != w.handle) {
    w.ahead.handle = w.handle;
    w.ahead.len = 0;
  }
  if (w.ahead.holds(w.pos, 0)) {
    w.ahead.pos = w.pos;
    return;
  }
  if (::lseek(w.handle, w.pos, w.settings.whence_start) != w.pos)
    fatal_sys_error(w.con, "lseek", kExitFatal);
  w.ahead.start = w.ahead.pos = w.pos;
  w.ahead.len = 0;
}

void wrk_forget(Workfile& w) {
  w.records.forget();
  w.file_end = 0;
  w.dropped_at = -1;
  w.ahead = ReadAhead{};
}

void wrk_settle(Workfile& w) { w.records.settle(); }

void wrk_read_next(Workfile& w, char* record) {
  w.rec_len = w.next_len;
  w.rec_type = w.next_type;
  int64_t n = w.next_len + kHeaderSize;
  // a header that does not fit the record buffer can only come from a damaged file
  if (n < kHeaderSize || n > kLineBufSize) {
    errno = EINVAL;
    fatal_sys_error(w.con, "read", kExitFatal);
  }
  read_exact(w, record, n);
  w.pos += n;
  w.text_len = n - kHeaderSize;
  const char* next = record + (n - kHeaderSize);
  w.next_len = int64_t{get16(next)} - kHeaderSize;
  w.next_type = static_cast<uint8_t>(next[2]);
}

// A payload inside the window is copied from it; any other is read where it
// stands, without disturbing the window or the read position. A payload
// that cannot be read whole would leave cases out of the drawing.
void wrk_reread_struct(Workfile& w, char* payload) {
  w.pos += kHeaderSize;
  if (w.ahead.holds(w.pos, kStructPayloadSize)) {
    std::memcpy(payload, w.ahead.bytes + (w.pos - w.ahead.start), kStructPayloadSize);
    return;
  }
  if (::lseek(w.handle, w.pos, w.settings.whence_start) != w.pos)
    fatal_sys_error(w.con, "lseek", kExitFatal);
  ssize_t got = ::read(w.handle, payload, kStructPayloadSize);
  if (got == kStructPayloadSize) return;
  if (got >= 0) errno = EIO;
  fatal_sys_error(w.con, "read", kExitNoFile);
}

int64_t wrk_peek_text(const Workfile& w, int64_t at, char* into, int64_t max) {
  char header[kHeaderSize];
  if (at < 0 || ::pread(w.handle, header, kHeaderSize, at) != kHeaderSize) return 0;
  int64_t len = int64_t{get16(header)} - kHeaderSize;
  if (static_cast<uint8_t>(header[2]) != kRecText || len <= 0) return 0;
  ssize_t got = ::pread(w.handle, into, static_cast<size_t>(std::min(len, max)), at + kHeaderSize);
  return got > 0 ? got : 0;
}

}  // namespace kelt
