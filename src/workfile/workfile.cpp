#include "workfile/workfile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "analysis/nest_entry.h"
#include "analysis/syntax_graph.h"
#include "run/context.h"
#include "run/messages.h"
#include "run/run_files.h"
#include "workfile/write_behind.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

constexpr int kFatal = 255;
// a record that the generation cannot read back: no drawing
constexpr int kUnread = 2;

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

// Records wait here until a load of this many bytes is complete; structure
// records that still wait are rewritten in memory.
constexpr int64_t kRecordCache = 64 * 1024;
char record_cache[kRecordCache];
WriteBehind records(record_cache, kRecordCache);
// The end of the workfile: learnt with one seek when the writer starts on a
// handle, then kept here.
int64_t file_end = 0;

// A source that does not end (a device, a pipe never closed) must not fill
// the disk.
constexpr const char* kTooLarge = "Workfile passes its bound of %lld bytes";
int64_t bound = 0;

// The payload offset of the text record at whose start the last line feed
// was dropped.
int64_t dropped_at = -1;
// A text goes on in the next record when it fills this one.
bool continued = false;
// The pending text from this offset on goes into the next record whole when
// the buffer fills; -1: none is held.
int64_t held_from = -1;

// Starts the writer on the workfile handle: the file ends where it ends.
void start_writer() {
  records.use(ctx.wrk_handle, "write");
  off_t end = ::lseek(ctx.wrk_handle, 0, ctx.whence_end);
  if (end < 0) fatal_sys_error("lseek", kFatal);
  file_end = end;
  bound = file_bound();
  dropped_at = -1;
  continued = false;
  held_from = -1;
}

WriteBehind& writer() {
  if (records.handle() != ctx.wrk_handle) start_writer();
  return records;
}

// Writes a whole record at wrk_pos, which is the end of the file or the
// offset of a structure record being rewritten.
void write_record(const char* bytes, int n) {
  int64_t at = ctx.wrk_pos;
  if (at == file_end)
    writer().append(at, bytes, n);
  else
    writer().rewrite(at, bytes, n);
  file_end = std::max(file_end, at + n);
  ctx.wrk_pos = at + n;
  if (file_end > bound) fatal_past_bound(kTooLarge, bound, kFatal);
}

// The workfile as the generation reads it: a window of the file from start,
// len bytes long, filled by positioned reads; pos is the read position.
struct ReadAhead {
  static constexpr int64_t kSize = 64 * 1024;
  char bytes[kSize];
  int handle = -1;
  int64_t start = 0;
  int64_t len = 0;
  int64_t pos = 0;

  bool holds(int64_t from, int64_t n) const { return from >= start && from + n <= start + len; }
};
ReadAhead ahead;

// Fills the window from pos on until it holds n bytes or the file ends;
// false when a read fails (errno set).
bool fill(int64_t n) {
  int64_t keep = ahead.holds(ahead.pos, 0) ? ahead.start + ahead.len - ahead.pos : 0;
  std::memmove(ahead.bytes, ahead.bytes + (ahead.pos - ahead.start), static_cast<size_t>(keep));
  ahead.start = ahead.pos;
  ahead.len = keep;
  while (ahead.len < n) {
    ssize_t r = ::pread(ctx.wrk_handle, ahead.bytes + ahead.len,
                        static_cast<size_t>(ReadAhead::kSize - ahead.len), ahead.start + ahead.len);
    if (r < 0) return false;
    if (r == 0) break;
    ahead.len += r;
  }
  return true;
}

// Reads n bytes (at most a record buffer) at the read position; fewer is fatal.
void read_exact(char* into, int64_t n) {
  if (!ahead.holds(ahead.pos, n)) {
    if (!fill(n)) fatal_sys_error("read", kFatal);
    if (ahead.len < n) {
      errno = EIO;
      fatal_sys_error("read", kFatal);
    }
  }
  std::memcpy(into, ahead.bytes + (ahead.pos - ahead.start), static_cast<size_t>(n));
  ahead.pos += n;
}

// The next record goes to the end of the workfile.
void seek_to_end() {
  writer();
  ctx.wrk_pos = file_end;
}

// Writes the first n bytes of the buffered text as a record of its own.
void write_text(int n) {
  WorkBuffer& b = ctx.wbuf;
  put_header(b.base, n + kHeaderSize, continued ? kRecTextMore : kRecText);
  write_record(b.base, n + kHeaderSize);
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
int held_bytes() {
  const WorkBuffer& b = ctx.wbuf;
  int64_t first = file_end + kHeaderSize;
  int64_t put = file_end + (b.put - b.base);
  return held_from > first && held_from <= put ? static_cast<int>(put - held_from) : 0;
}

// A full buffer goes out as a record that the next one continues; a
// character whose bytes it would split, or the held text, goes into the next
// record whole.
void flush_full() {
  WorkBuffer& b = ctx.wbuf;
  seek_to_end();
  int n = static_cast<int>(b.put - b.text);
  int held = held_bytes();
  int keep = held > 0 ? held : open_sequence(b.text, n);
  write_text(n - keep);
  std::memmove(b.text, b.put - keep, static_cast<size_t>(keep));
  b.put = b.text + keep;
  continued = true;
  if (held > 0) held_from = file_end + kHeaderSize;
}

}  // namespace

// A handle of a new workfile may have the number of the last one, in a
// process that makes several runs.
void wrk_start() {
  start_writer();
  ahead.handle = ctx.wrk_handle;
  ahead.start = ahead.len = ahead.pos = 0;
}

StructPayload decode_struct(const char* payload) {
  return {get16(payload), get32(payload + 2), get16(payload + 6), get16(payload + 8),
          get16(payload + 10)};
}

ElementPayload decode_element(const char* payload) {
  return {static_cast<uint8_t>(payload[0]), get16(payload + 1), get16(payload + 3)};
}

void wrk_put_char(char c) {
  WorkBuffer& b = ctx.wbuf;
  if (b.put == b.end) flush_full();
  // no text begins with a line end
  if (b.put == b.text && c == '\n' && !continued) {
    dropped_at = file_end + kHeaderSize;
    return;
  }
  *b.put++ = c;
}

void wrk_put_text(const char* text, int64_t n) {
  WorkBuffer& b = ctx.wbuf;
  while (n > 0) {
    if (b.put == b.end) flush_full();
    int64_t k = std::min<int64_t>(n, b.end - b.put);
    std::memcpy(b.put, text, static_cast<size_t>(k));
    b.put += k;
    text += k;
    n -= k;
  }
}

// A text that filled its last record ends here as well: the text put next
// begins a record of its own.
void wrk_flush() {
  seek_to_end();
  WorkBuffer& b = ctx.wbuf;
  if (b.put != b.text) write_text(static_cast<int>(b.put - b.text));
  b.put = b.text;
  continued = false;
}

void wrk_put_struct() {
  wrk_flush();
  const NestEntry& e = *ctx.nest_top;
  ctx.wrk_pos = e.rec_pos;
  char rec[kStructRecordSize];
  put_header(rec, kStructRecordSize, kRecStruct);
  put16(rec + 3, node_ref(e.node));
  put32(rec + 5, static_cast<int32_t>(e.link_pos));
  put16(rec + 9, e.n_indent);
  put16(rec + 11, e.n_block);
  put16(rec + 13, e.n_empty);
  write_record(rec, kStructRecordSize);
}

void wrk_put_element() {
  wrk_flush();
  char rec[kElementRecordSize];
  put_header(rec, kElementRecordSize, kRecElement);
  rec[3] = static_cast<char>(ctx.elem_kind);
  put16(rec + 4, node_ref(ctx.nest_top->node));
  put16(rec + 6, node_ref(ctx.cur_node));
  write_record(rec, kElementRecordSize);
}

// The end record completes the file: everything that waits goes out.
void wrk_put_end() {
  wrk_flush();
  char rec[kHeaderSize];
  put_header(rec, kHeaderSize, kRecEnd);
  write_record(rec, kHeaderSize);
  records.drain();
}

void wrk_drain() { records.drain(); }

// The pending text goes out at the end of the file; a full buffer goes out
// before the next character, which then starts a new record.
int64_t wrk_text_pos() {
  writer();
  const WorkBuffer& b = ctx.wbuf;
  if (b.put == b.end) return file_end + (b.end - b.base) + kHeaderSize;
  return file_end + (b.put - b.base);
}

int64_t wrk_dropped_pos() { return dropped_at; }

void wrk_hold_text(int64_t from) { held_from = from; }

int64_t wrk_held_pos() { return held_from; }

int64_t wrk_held_len() {
  writer();
  return file_end + (ctx.wbuf.put - ctx.wbuf.base) - held_from;
}

int64_t wrk_take_text(int64_t from, char* into) {
  writer();
  WorkBuffer& b = ctx.wbuf;
  int64_t first = file_end + (b.text - b.base);
  int64_t put = file_end + (b.put - b.base);
  if (from < first || from > put) return -1;
  int64_t n = put - from;
  std::memcpy(into, b.put - n, static_cast<size_t>(n));
  b.put -= n;
  return n;
}

int64_t wrk_end_pos() {
  writer();
  return file_end;
}

// Inside the window only the read position moves; elsewhere the system
// seeks, so that an offset it refuses is reported as before.
void wrk_seek() {
  records.drain();
  if (ahead.handle != ctx.wrk_handle) {
    ahead.handle = ctx.wrk_handle;
    ahead.len = 0;
  }
  if (ahead.holds(ctx.wrk_pos, 0)) {
    ahead.pos = ctx.wrk_pos;
    return;
  }
  if (::lseek(ctx.wrk_handle, ctx.wrk_pos, ctx.whence_start) != ctx.wrk_pos)
    fatal_sys_error("lseek", kFatal);
  ahead.start = ahead.pos = ctx.wrk_pos;
  ahead.len = 0;
}

void wrk_forget() {
  records.forget();
  file_end = 0;
  dropped_at = -1;
  ahead = ReadAhead{};
}

void wrk_read_next() {
  ctx.rec_len = ctx.next_len;
  ctx.rec_type = ctx.next_type;
  int64_t n = ctx.next_len + kHeaderSize;
  // a header that does not fit the record buffer can only come from a damaged file
  if (n < kHeaderSize || n > kLineBufSize) {
    errno = EINVAL;
    fatal_sys_error("read", kFatal);
  }
  read_exact(ctx.line_buf, n);
  ctx.wrk_pos += n;
  ctx.text_len = n - kHeaderSize;
  const char* next = ctx.line_buf + (n - kHeaderSize);
  ctx.next_len = int64_t{get16(next)} - kHeaderSize;
  ctx.next_type = static_cast<uint8_t>(next[2]);
}

// A payload inside the window is copied from it; any other is read where it
// stands, without disturbing the window or the read position. A payload
// that cannot be read whole would leave cases out of the drawing.
void wrk_reread_struct() {
  ctx.wrk_pos += kHeaderSize;
  if (ahead.holds(ctx.wrk_pos, kStructPayloadSize)) {
    std::memcpy(ctx.line_buf, ahead.bytes + (ctx.wrk_pos - ahead.start), kStructPayloadSize);
    return;
  }
  if (::lseek(ctx.wrk_handle, ctx.wrk_pos, ctx.whence_start) != ctx.wrk_pos)
    fatal_sys_error("lseek", kFatal);
  ssize_t got = ::read(ctx.wrk_handle, ctx.line_buf, kStructPayloadSize);
  if (got == kStructPayloadSize) return;
  if (got >= 0) errno = EIO;
  fatal_sys_error("read", kUnread);
}

int64_t wrk_peek_text(int64_t at, char* into, int64_t max) {
  char header[kHeaderSize];
  if (at < 0 || ::pread(ctx.wrk_handle, header, kHeaderSize, at) != kHeaderSize) return 0;
  int64_t len = int64_t{get16(header)} - kHeaderSize;
  if (static_cast<uint8_t>(header[2]) != kRecText || len <= 0) return 0;
  ssize_t got = ::pread(ctx.wrk_handle, into, static_cast<size_t>(std::min(len, max)), at + kHeaderSize);
  return got > 0 ? got : 0;
}

}  // namespace kelt
