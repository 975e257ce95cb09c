// One open box or column of the drawing on the generation's column stack.
#pragma once

#include <cstdint>

namespace kelt {

struct SynNode;

struct BoxEntry {
  static constexpr uint8_t RULED = 0x01;
  static constexpr uint8_t RULE_DUE = 0x02;
  static constexpr uint8_t POOL_HEAD = 0x04;
  static constexpr uint8_t COLS_SET = 0x08;
  static constexpr uint8_t CHAINED = 0x10;
  // a loop frame is open: the body's bar stands in column left
  static constexpr uint8_t FRAMED = 0x20;

  BoxEntry* parent = nullptr;
  SynNode* node = nullptr;
  int64_t start_line = 0;
  int64_t max_line = 0;
  // columns, wide so that no drawing width can wrap them
  int64_t width = 0;
  int64_t text_width = 0;
  int64_t left = 0;
  int64_t text_col = 0;
  // the offset of the structure record that opened the box (-1: the root)
  int64_t record = -1;
  uint8_t flags = 0;
};

inline constexpr int kBoxPoolSize = 100;

}  // namespace kelt
