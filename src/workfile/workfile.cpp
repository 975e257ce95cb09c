#include "workfile/workfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "analysis/nest_entry.h"
#include "analysis/syntax_graph.h"
#include "run/context.h"
#include "run/messages.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

constexpr int kFatal = 255;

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

// Writes a whole record at the file position; a failed write is fatal.
void write_record(const char* bytes, int n) {
  int done = 0;
  while (done < n) {
    ssize_t written = ::write(ctx.wrk_handle, bytes + done, static_cast<size_t>(n - done));
    if (written <= 0) {
      if (written == 0) errno = EIO;
      fatal_sys_error("write", kFatal);
    }
    done += static_cast<int>(written);
  }
  ctx.wrk_pos += n;
}

void read_exact(char* into, int64_t n) {
  int64_t got = 0;
  while (got < n) {
    ssize_t r = ::read(ctx.wrk_handle, into + got, static_cast<size_t>(n - got));
    if (r <= 0) {
      if (r == 0) errno = EIO;
      fatal_sys_error("read", kFatal);
    }
    got += r;
  }
}

}  // namespace

StructPayload decode_struct(const char* payload) {
  return {get16(payload), get32(payload + 2), get16(payload + 6), get16(payload + 8),
          get16(payload + 10)};
}

ElementPayload decode_element(const char* payload) {
  return {static_cast<uint8_t>(payload[0]), get16(payload + 1), get16(payload + 3)};
}

void wrk_put_char(char c) {
  WorkBuffer& b = ctx.wbuf;
  if (b.put == b.end) wrk_flush();
  // no text record begins with a line end
  if (b.put == b.text && c == '\n') return;
  *b.put++ = c;
}

void wrk_flush() {
  off_t end = ::lseek(ctx.wrk_handle, 0, ctx.whence_end);
  if (end < 0) fatal_sys_error("lseek", kFatal);
  ctx.wrk_pos = end;
  WorkBuffer& b = ctx.wbuf;
  if (b.put == b.text) return;
  int n = static_cast<int>(b.put - b.text);
  put_header(b.base, n + kHeaderSize, kRecText);
  write_record(b.base, n + kHeaderSize);
  b.put = b.text;
}

void wrk_put_struct() {
  wrk_flush();
  const NestEntry& e = *ctx.nest_top;
  ctx.wrk_pos = e.rec_pos;
  wrk_seek();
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

void wrk_put_end() {
  wrk_flush();
  char rec[kHeaderSize];
  put_header(rec, kHeaderSize, kRecEnd);
  write_record(rec, kHeaderSize);
}

void wrk_seek() {
  if (::lseek(ctx.wrk_handle, ctx.wrk_pos, ctx.whence_start) != ctx.wrk_pos)
    fatal_sys_error("lseek", kFatal);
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

bool wrk_reread_struct() {
  ctx.wrk_pos += kHeaderSize;
  wrk_seek();
  ssize_t got = ::read(ctx.wrk_handle, ctx.line_buf, kStructPayloadSize);
  if (got < 0) print_sys_error("read");
  return got == kStructPayloadSize;
}

}  // namespace kelt
