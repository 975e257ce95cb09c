// The context record: what the phases of one source's run share, made by
// the drawing of that source, and the bits and sizes they read it by.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/options.h"

namespace kelt {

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
  RunCtx() = default;
  RunCtx(const RunCtx&) = delete;
  RunCtx& operator=(const RunCtx&) = delete;

  char* line_buf = nullptr;  // ctx_init's: the line read, the record read
  // counts and status
  int64_t page_count = 0;
  uint8_t run_status = 0;
  // the flags the options set, and the mark a comment's lines begin with
  uint8_t text_flags = 0xFF;
  uint8_t out_flags = 0;
  uint8_t trace_flags = 0;
  char cmt_mark = '*';
  // the files: names whole, as long as the system takes them; the output's
  // handle; the source
  std::string src_name;
  std::string nas_name;
  std::string wrk_name;
  int nas_handle = -1;
  FILE* src_file = nullptr;
};

// The flags of text_flags, out_flags and trace_flags that the options set.
void set_option_flags(RunCtx& ctx, const Options& opt);

}  // namespace kelt
