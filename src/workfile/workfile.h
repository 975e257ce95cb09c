// The workfile between analysis and generation: records of a 3-byte header
// (16-bit little-endian length, 8-bit type) and a payload.
#pragma once

#include <cstdint>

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

// Starts writing and reading the workfile just opened as wrk_handle.
void wrk_start();

// writer, used by the analysis
void wrk_put_char(char c);
// Puts n characters, none of them a line feed, as wrk_put_char would one by one.
void wrk_put_text(const char* text, int64_t n);
void wrk_flush();
void wrk_put_struct();
void wrk_put_element();
void wrk_put_end();
// Writes out the records that wait in memory.
void wrk_drain();
// The workfile offset that the next text character put will have.
int64_t wrk_text_pos();
// The payload offset of the text record at whose start a line feed was
// dropped last; -1 when none was.
int64_t wrk_dropped_pos();
// The end of the workfile as written so far, pending text not counted.
int64_t wrk_end_pos();
// Holds the pending text from workfile offset from on (an offset that
// wrk_text_pos gave; -1: none): when the buffer fills, that text goes into
// the next record whole, unless it begins the record, so that it can still be
// taken. The held offset, as it is after such a move.
void wrk_hold_text(int64_t from);
int64_t wrk_held_pos();
// The length of the held text so far: where the next character put stands
// in it, wherever the held text moves.
int64_t wrk_held_len();
// Moves the pending text from workfile offset from on (an offset that
// wrk_text_pos gave) into into, which has room for a whole text record, and
// returns its length; -1, taking nothing, when from is not pending.
int64_t wrk_take_text(int64_t from, char* into);

// reader, used by the generation
void wrk_seek();
// The writer and the reader forget the run's workfile: its handle, what
// they learnt of the file and the records that still wait (a run that left a
// structure open deletes the file without writing them), so that a later run
// in this process that gets the same handle number starts afresh.
void wrk_forget();
void wrk_read_next();
// Re-reads the payload of the structure-begin record at wrk_pos; one that
// cannot be read whole ends the process with 2.
void wrk_reread_struct();
// Copies up to max characters of the text record that starts at offset at
// into into, leaving the reader where it is; the number copied, 0 when no
// text record starts there.
int64_t wrk_peek_text(int64_t at, char* into, int64_t max);

}  // namespace kelt
