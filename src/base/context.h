// The context record: the state of a run that the phases share, in one
// static record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/options.h"

namespace kelt {

// The analysis' records that the context points into, and the list of
// successors that code is matched against at first (syntax_graph.h).
struct NestEntry;
struct SynNode;
extern SynNode* const succ_list[];

inline constexpr int kLineBufSize = 2000;
inline constexpr int kWbufSize = 2000;

// text_state values
inline constexpr int16_t kStateText = 1;
inline constexpr int16_t kStateLineStart = 2;
inline constexpr int16_t kStateBlank = 4;

// line_marks bits
inline constexpr uint8_t kMarkBegin = 0x01;
inline constexpr uint8_t kMarkForm = 0x02;
inline constexpr uint8_t kMarkEnd = 0x03;
inline constexpr uint8_t kMarkText = 0x04;

// text_flags bits
inline constexpr uint8_t kSqueezeComments = 0x08;
inline constexpr uint8_t kSqueezeLiterals = 0x10;
inline constexpr uint8_t kDropEndComment = 0x20;

// out_flags bits
inline constexpr uint8_t kKeepWorkfile = 0x01;
inline constexpr uint8_t kEmptyAbsolute = 0x02;
inline constexpr uint8_t kPicture = 0x04;  // -g: the SVG picture too

// run_status values
inline constexpr uint8_t kStatusEnded = 1;
inline constexpr uint8_t kStatusNoMemory = 2;
inline constexpr uint8_t kStatusOpen = 4;

struct RunCtx {
  // references
  char* line_buf = nullptr;
  char* src_pos = nullptr;
  SynNode* cur_node = nullptr;
  SynNode* const* succ_list = nullptr;
  // the list that code is matched against; modern_list with -m
  SynNode* const* code_list = kelt::succ_list;
  NestEntry* nest_top = nullptr;
  const char* ctl_start = nullptr;
  const char* ctl_end = nullptr;
  const char* ctl_page = nullptr;
  char end_pointer[13] = "Ende Pointer";

  // integers that count lines, offsets and columns; wide enough for any drawing
  char end_long[10] = "Ende Long";

  // handles, modes and short counts
  int nas_handle = -1;
  int nas_mode = 0;
  int16_t init_step = 0;
  int64_t page_count = 0;
  int16_t page_width = 0;
  char end_short[11] = "Ende Short";

  // bytes and names
  uint8_t run_status = 0;
  uint8_t text_flags = 0xFF;
  char cmt_mark = '*';
  uint8_t elem_kind = 0;
  uint8_t form_opts = 0;
  char label_colon = 0;
  uint8_t out_flags = 0;
  uint8_t trace_flags = 0;
  // file names, whole: as long as the system takes them
  std::string src_name;
  std::string nas_name;
  std::string wrk_name;
  FILE* src_file = nullptr;
  char end_char[10] = "Ende Char";
  char end_end[10] = "Ende Ende";
};

// The flags of text_flags, out_flags and trace_flags that the options set.
void set_option_flags(RunCtx& ctx, const Options& opt);

}  // namespace kelt
