// One open structure of the source on the analysis nesting stack.
#pragma once

#include <cstdint>

namespace kelt {

struct SynNode;

struct NestEntry {
  // marks
  static constexpr uint8_t POOL_HEAD = 0x01;
  static constexpr uint8_t OPENED = 0x08;
  static constexpr uint8_t COND_DONE = 0x10;
  static constexpr uint8_t STMT_DONE = 0x20;
  // allow: the structure tokens accepted while the entry is innermost
  static constexpr uint8_t ALLOW_FORM = 0x01;
  static constexpr uint8_t ALLOW_END = 0x02;
  static constexpr uint8_t ALLOW_BEGIN = 0x04;
  // phase
  static constexpr uint8_t PHASE_HEADER = 1;
  static constexpr uint8_t PHASE_BODY = 2;
  static constexpr uint8_t PHASE_ELSE = 3;

  NestEntry* parent = nullptr;
  NestEntry* pool_limit = nullptr;
  SynNode* node = nullptr;
  int64_t rec_pos = 0;
  int64_t link_pos = 0;
  int64_t begin_line = 0;
  int64_t depth = 0;  // loops, ifs and switches it is or stands in
  // width counts, unsigned 16-bit as the workfile carries them
  uint16_t n_indent = 0;
  uint16_t n_block = 0;
  uint16_t n_empty = 0;
  int64_t max_width = 0;
  int64_t paren_depth = 0;
  uint8_t phase = 0;
  uint8_t allow = 0;
  uint8_t marks = 0;
};

inline constexpr int kNestPoolSize = 100;

}  // namespace kelt
