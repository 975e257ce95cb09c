// The width store: a slot per structure record, far apart or near, read
// back whatever window it was written through; a slot never written holds 0.
#include "generate/width_store.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelt {
namespace {

TEST(WidthStore, GivesBackEveryWidthPutThroughItsWindow) {
  Console con;
  WidthStore store(con);
  // written in the order boxes close (inner ones first), spread over many
  // windows, one slot far out where the file stays sparse
  const std::vector<std::pair<int64_t, int64_t>> put = {
      {8 * 100, 31}, {8 * 5, 12}, {8 * 70000, 7}, {8 * 4095, 1}, {8 * 4096, 2}, {8LL << 28, 99}, {3, 5}};
  for (const auto& [record, width] : put) store.put(record, width);
  for (const auto& [record, width] : put) EXPECT_EQ(store.get(record), width) << record;
  // and read forward from the start, as the drawing pass reads them
  store.rewind();
  for (const auto& [record, width] : put) EXPECT_EQ(store.get(record), width) << record;
  EXPECT_EQ(store.get(8 * 6), 0);
  EXPECT_EQ(store.get(8 * 80000), 0);
  EXPECT_EQ(store.get(-1), 0);
  // a record's slot is its offset / 8: offsets within 8 bytes share it
  EXPECT_EQ(store.get(8 * 100 + 7), 31);
}

}  // namespace
}  // namespace kelt
