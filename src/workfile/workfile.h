// The workfile between analysis and generation: records of a 3-byte header
// (16-bit little-endian length, 8-bit type) and a payload.
#pragma once

#include <cstdint>

#include "base/messages.h"
#include "base/settings.h"
#include "workfile/write_behind.h"

namespace kelt {

enum RecordType : uint8_t {
  kRecEnd = 0,
  kRecText = 1,
  kRecStruct = 2,
  kRecElement = 3,
  // the text of the record before goes on: a text longer than one record
  // comes as a text record and records of this type, which may begin with a
  // line feed
  kRecTextMore = 4,
};

inline constexpr int kHeaderSize = 3;
inline constexpr int kStructRecordSize = 15;
inline constexpr int kStructPayloadSize = kStructRecordSize - kHeaderSize;
inline constexpr int kElementRecordSize = 8;

// element kinds
inline constexpr uint8_t kElemEnd = 2;
inline constexpr uint8_t kElemBody = 3;
inline constexpr uint8_t kElemDoWhile = 7;

// Payload of a structure-begin record.
struct StructPayload {
  uint16_t node;
  int32_t link_pos;
  uint16_t n_indent;
  uint16_t n_block;
  uint16_t n_empty;
};

// Payload of a structure-element record.
struct ElementPayload {
  uint8_t kind;
  uint16_t struct_node;
  uint16_t elem_node;
};

StructPayload decode_struct(const char* payload);
ElementPayload decode_element(const char* payload);

// The workfile text buffer: three header bytes in front of the text.
struct WorkBuffer {
  char* base = nullptr;
  char* text = nullptr;  // base + 3
  char* put = nullptr;   // next free byte
  char* end = nullptr;   // base + 2000
};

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

// The least that a file the run writes may hold (file_bound): the bound of
// one whose source is no regular file.
inline constexpr int64_t kLeastFileBound = int64_t{256} << 20;

// The writer and the reader of the run's workfile: its handle, its read and
// write position; the console its failures are reported on and the settings
// of its seeks.
struct Workfile {
  Workfile(Console& con, const Settings& settings) : con(con), settings(settings) {}
  Workfile(const Workfile&) = delete;
  Workfile& operator=(const Workfile&) = delete;

  Console& con;
  const Settings& settings;
  int handle = -1;
  // the offset of the reader, and of the writer's last structure record
  int64_t pos = 0;
  // the record read last: its payload's length and its type; the header of
  // the record behind it, read with it
  int64_t rec_len = 0;
  uint8_t rec_type = 0;
  int64_t next_len = 0;
  uint8_t next_type = 0;
  int64_t text_len = 0;
  // the text being put, allocated by ctx_init
  WorkBuffer wbuf;
  // Records wait here until a load of this many bytes is complete; structure
  // records that still wait are rewritten in memory.
  static constexpr int64_t kRecordCache = 64 * 1024;
  char record_cache[kRecordCache];
  WriteBehind records{con, record_cache, kRecordCache};
  // The end of the workfile: learnt with one seek when the writer starts on a
  // handle, then kept here.
  int64_t file_end = 0;
  // the most bytes the workfile may hold (wrk_start's)
  int64_t bound = kLeastFileBound;
  // The payload offset of the text record at whose start the last line feed
  // was dropped.
  int64_t dropped_at = -1;
  // A text goes on in the next record when it fills this one.
  bool continued = false;
  // The pending text from this offset on goes into the next record whole when
  // the buffer fills; -1: none is held.
  int64_t held_from = -1;
  ReadAhead ahead;
};

// Starts writing and reading the workfile just opened as its handle, which
// may hold at most bound bytes.
void wrk_start(Workfile& w, int64_t bound);

// writer, used by the analysis
void wrk_put_char(Workfile& w, char c);
// Puts n characters, none of them a line feed, as wrk_put_char would one by one.
void wrk_put_text(Workfile& w, const char* text, int64_t n);
void wrk_flush(Workfile& w);
// A structure record of the structure whose record begins at rec_pos, which
// is where the reader stands after it; an element record.
void wrk_put_struct(Workfile& w, int64_t rec_pos, const StructPayload& p);
void wrk_put_element(Workfile& w, const ElementPayload& p);
void wrk_put_end(Workfile& w);
// Writes out the records that wait in memory.
void wrk_drain(Workfile& w);
// The workfile offset that the next text character put will have.
int64_t wrk_text_pos(Workfile& w);
// The payload offset of the text record at whose start a line feed was
// dropped last; -1 when none was.
int64_t wrk_dropped_pos(const Workfile& w);
// The end of the workfile as written so far, pending text not counted.
int64_t wrk_end_pos(Workfile& w);
// Holds the pending text from workfile offset from on (an offset that
// wrk_text_pos gave; -1: none): when the buffer fills, that text goes into
// the next record whole, unless it begins the record, so that it can still be
// taken. The held offset, as it is after such a move.
void wrk_hold_text(Workfile& w, int64_t from);
int64_t wrk_held_pos(const Workfile& w);
// The length of the held text so far: where the next character put stands
// in it, wherever the held text moves.
int64_t wrk_held_len(Workfile& w);
// Moves the pending text from workfile offset from on (an offset that
// wrk_text_pos gave) into into, which has room for a whole text record, and
// returns its length; -1, taking nothing, when from is not pending.
int64_t wrk_take_text(Workfile& w, int64_t from, char* into);

// reader, used by the generation
void wrk_seek(Workfile& w);
// The writer and the reader forget the run's workfile: its handle, what
// they learnt of the file and the records that still wait (a run that left a
// structure open deletes the file without writing them), so that a later run
// in this process that gets the same handle number starts afresh.
void wrk_forget(Workfile& w);
// A run that ended at a failure leaves its workfile open: what still waits
// goes out, as at the end of the process, before the file is closed.
void wrk_settle(Workfile& w);
// Reads the record whose header was read last into record (room for
// kLineBufSize bytes), with the header of the one behind it.
void wrk_read_next(Workfile& w, char* record);
// Re-reads the payload of the structure-begin record at wrk_pos into
// payload; one that cannot be read whole ends the run with 2.
void wrk_reread_struct(Workfile& w, char* payload);

// Copies up to max characters of the text record that starts at offset at
// into into, leaving the reader where it is; the number copied, 0 when no
// text record starts there. It reads the file alone.
int64_t wrk_peek_text(const Workfile& w, int64_t at, char* into, int64_t max);

}  // namespace kelt
