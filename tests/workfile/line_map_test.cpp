// The line map: the source line of any workfile offset, across the blocks
// it is read in, with lines that put no text sharing an offset, and long
// lines read in several pieces counted once.
#include "workfile/line_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kelt {
namespace {

TEST(LineMap, EveryOffsetHasTheLineWhoseTextStandsThere) {
  Console con;
  LineMap map{con};
  lmap_open(map);
  // line n's text begins at offset 10 n; every 7th line puts no text, so
  // that the next line's mark shares its offset
  int64_t pos = 0;
  std::vector<int64_t> start(20001, 0);
  for (int64_t line = 1; line <= 20000; ++line) {
    start[line] = pos;
    // every 5th line is long: the reader cuts it into three pieces
    int pieces = line % 5 == 0 ? 3 : 1;
    for (int p = 0; p < pieces; ++p) lmap_piece(map, pos + 3 * p, p == pieces - 1);
    if (line % 7 != 0) pos += 10;
  }
  EXPECT_EQ(lmap_line(map, -1), 0);
  EXPECT_EQ(lmap_line(map, 0), 1);
  // backwards, forwards and far jumps, over the blocks
  for (int64_t line : {19999, 5, 4096, 4097, 12000, 1, 20000, 13}) {
    int64_t expected = line % 7 == 0 ? line + 1 : line;  // a line without text yields to the next
    EXPECT_EQ(lmap_line(map, start[line]), std::min<int64_t>(expected, 20000)) << line;
    EXPECT_EQ(lmap_line(map, start[line] + 9), std::min<int64_t>(expected, 20000)) << line;
  }
  EXPECT_EQ(lmap_line(map, pos + 1000), 20000);
  lmap_close(map);
  EXPECT_FALSE(lmap_is_open(map));
}

// Each map is its own state: lines put into one are not counted by another
// open at the same time.
TEST(LineMap, TwoMapsKeepTheirOwnLines) {
  Console con;
  LineMap first{con};
  LineMap second{con};
  lmap_open(first);
  lmap_open(second);
  lmap_piece(first, 0, true);
  lmap_piece(first, 10, false);  // a long line: its second piece is not a line
  lmap_piece(first, 20, true);
  lmap_piece(second, 5, true);
  EXPECT_EQ(lmap_lines_read(first), 2);
  EXPECT_EQ(lmap_lines_read(second), 1);
  EXPECT_EQ(lmap_line(first, 25), 2);
  EXPECT_EQ(lmap_line(second, 25), 1);
  EXPECT_EQ(lmap_line(second, 4), 0);
  lmap_close(first);
  EXPECT_FALSE(lmap_is_open(first));
  EXPECT_TRUE(lmap_is_open(second));
  lmap_close(second);
}

}  // namespace
}  // namespace kelt
