#include <gtest/gtest.h>

#include <string>

#include "base/options.h"
#include "base/settings.h"

namespace kelt {
namespace {

// Without options a run's settings are the start table: the widths of the
// drawing rules and the three controls.
TEST(Settings, WithoutOptionsTheStartTable) {
  Settings s = settings_for(Options{});
  EXPECT_EQ(s.block_size, 8);
  EXPECT_EQ(s.empty_size, 4);
  EXPECT_EQ(s.page_width, 162);
  EXPECT_STREQ(s.ctl_table[kCtlStart], "\x0f");
  EXPECT_STREQ(s.ctl_table[kCtlEnd], "\x12");
  EXPECT_STREQ(s.ctl_table[kCtlPage], "\x0c");
}

// -b, -e and -p set their widths; -x drops the start and end controls but
// not the page separator.
TEST(Settings, OptionsChangeTheirEntriesOnly) {
  Options opt;
  opt.block_size = 5;
  opt.empty_size = 7;
  opt.page_width = 40;
  opt.no_controls = true;
  Settings s = settings_for(opt);
  EXPECT_EQ(s.block_size, 5);
  EXPECT_EQ(s.empty_size, 7);
  EXPECT_EQ(s.page_width, 40);
  EXPECT_STREQ(s.ctl_table[kCtlStart], "");
  EXPECT_STREQ(s.ctl_table[kCtlEnd], "");
  EXPECT_STREQ(s.ctl_table[kCtlPage], "\x0c");
  EXPECT_EQ(s.indent_step, 3);
  EXPECT_STREQ(label_true(s), "-T");
}

// The width of a structure counts its indents, blocks and empty columns on
// the settings it is given.
TEST(Settings, WidthOfCountsOnTheGivenSettings) {
  Options opt;
  opt.block_size = 10;
  opt.empty_size = 1;
  Settings s = settings_for(opt);
  EXPECT_EQ(width_of(s, 2, 3, 4), 2 * 3 + 3 * 10 + 4 * 1);
  EXPECT_EQ(width_of(s, 65535, 65535, 65535), int64_t{65535} * (3 + 10 + 1));
  EXPECT_STREQ(label_false(s), "-F");
  EXPECT_STREQ(label_default(s), "F");
  EXPECT_STREQ(line_end(s), "| \r\n");
}

}  // namespace
}  // namespace kelt
