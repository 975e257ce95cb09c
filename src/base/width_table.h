// The characters whose display width is not one column, as ranges of code
// points in ascending order (tools/make_width_table.py writes the table).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelt {

struct WidthRange {
  uint32_t first;
  uint32_t last;
  uint8_t width;  // 0 or 2
};

extern const WidthRange kWidthRanges[];
extern const size_t kWidthRangeCount;

}  // namespace kelt
