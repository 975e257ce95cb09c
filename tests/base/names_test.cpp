#include <gtest/gtest.h>

#include <string>

#include "base/names.h"

namespace kelt {
namespace {

struct BaseCase {
  const char* dir;  // -o, "" for none
  const char* src;
  const char* base;
};

// Beside the source the base keeps the path as given; under -o it is the
// path without a leading '/' and without '.' and '..' components, a '..'
// taking back the component before it.
TEST(Names, OutputBase) {
  const BaseCase cases[] = {
      {"", "src/x.c", "src/x"},
      {"", "./a.dir/x.c.txt", "./a.dir/x"},
      {"", "../x.c", "../x"},
      {"out", "src/a/x.c", "out/src/a/x"},
      {"out/", "./src//a/./x.c", "out/src/a/x"},
      {"out", "../lib/x.c", "out/lib/x"},
      {"out", "src/../lib/x.c", "out/lib/x"},
      {"out", "../../a/../b/.x.y.c", "out/b/.x"},
      {"/abs/out", "/usr/src/x.c", "/abs/out/usr/src/x"},
      {"/", "/usr/src/x.c", "/usr/src/x"},
      {"out", "..", "out/"},
  };
  for (const BaseCase& c : cases)
    EXPECT_EQ(output_base(trimmed_dir(c.dir), c.src), c.base) << c.dir << " " << c.src;
}

// The names take the output directory as given ("out/" is trimmed where
// the command line is read), the stem and the source.
TEST(Names, DerivedNamesFromTheStateGiven) {
  EXPECT_EQ(output_base("out", "../lib/x.c"), "out/lib/x");
  EXPECT_EQ(output_whole("out", "./src/x.1.c"), "out/src/x.1.c");
  EXPECT_EQ(output_whole("", "./src/x.1.c"), "./src/x.1.c");
  EXPECT_EQ(make_name("out", "out/src/x.1.c", "./src/x.1.c", ".nas"), "out/src/x.1.c.nas");
  EXPECT_EQ(make_name("out", "", "../lib/x.1.c", ".wrk"), "out/lib/x.wrk");
  EXPECT_EQ(make_name("", "", "lib/x.1.c", ".svg"), "lib/x.svg");
}

}  // namespace
}  // namespace kelt
