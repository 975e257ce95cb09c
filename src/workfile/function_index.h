// The functions the analysis found, one fixed record each, in an unnamed
// temporary file: its size follows the source, the memory of a run does not.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/messages.h"

namespace kelt {

// Longest function name kept; longer names count by their first characters,
// as C counts the significant characters of an identifier.
inline constexpr int kFunctionNameMax = 63;
// Longest name listed: a header made by a macro is listed as the macro and up
// to two of its arguments, 'NAME(a,b)'.
inline constexpr int kListedNameMax = 3 * kFunctionNameMax + 3;

// The characters of a function name: a letter or '_' first, then also digits.
inline bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

struct FunctionEntry {
  char name[kListedNameMax + 1] = {};
  int64_t line = 0;        // source line of the header's first character
  int64_t end_line = 0;    // source line of the body's closing brace, or the last
  int64_t header_pos = 0;  // workfile offset of the header's first character
  // workfile offset of the comment that stands directly above the header
  // (its doc comment), or -1
  int64_t doc_pos = -1;
  // payload offset of a text record inside the header at whose start the
  // writer dropped a line feed (the last one), or -1
  int64_t dropped_pos = -1;
  int64_t begin_pos = 0;   // offset of the body's structure-begin record
  int64_t end_pos = 0;     // offset just behind the body's last record, once closed
  uint16_t n_indent = 0;   // the body's width counts
  uint16_t n_block = 0;
  uint16_t n_empty = 0;
  // the body's structure closed: its records and width counts are complete
  bool closed = false;
  // it stands in a branch that -m does not read: only the site shows it
  bool unread = false;
};

struct FunctionIndex {
  // A failure of the index file is said on con.
  explicit FunctionIndex(Console& con) : con(con) {}

  Console& con;
  std::FILE* index_file = nullptr;
};

// Creates the empty index; a failure ends the run ("tmpfile").
void fidx_open(FunctionIndex& index);
bool fidx_is_open(const FunctionIndex& index);
// Appends an entry; a failed write ends the run.
void fidx_put(FunctionIndex& index, const FunctionEntry& e);
// Goes back to the first entry.
void fidx_rewind(FunctionIndex& index);
// Reads the next entry; false at the end of the index.
bool fidx_next(FunctionIndex& index, FunctionEntry& e);
// Closes and so removes the index.
void fidx_close(FunctionIndex& index);

}  // namespace kelt
