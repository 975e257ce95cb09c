// Whole runs from a source to its drawing, at a page width of 40 with -x:
// each row is an output line without its last three bytes (blank, CR, LF).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

struct SourceDrawing {
  const char* name;
  std::string source;
  std::vector<std::string> rows;
};

const SourceDrawing kCases[] = {
    {"IfWithElse", "if (a) x; else y;\n", {
        "  +---------------------------------+",
        "  | if  (a)                         |",
        "  +-T--------------+-F--------------+",
        "  | x;             | y              |",
        "  +----------------+----------------+",
    }},
    {"SwitchWithDefaultInTheMiddle", "switch (k) { case 1: a; default: b; case 3: c; }\n", {
        "  +---------------------------------+",
        "  | switch  (k)                     |",
        "  +-1--------+-F--------+-3---------+",
        "  | 1: a;    | b;       | 3: c;     |",
        "  +----------+----------+-----------+",
    }},
    {"DoLoop", "do x++; while (a);\n", {
        "  +---------------------------------+",
        "  | do (Loop)                       |",
        "  |  +------------------------------+",
        "  |  | x++;                         |",
        "  |  +------------------------------+",
        "  | while  (a)                      |",
        "  +---------------------------------+",
    }},
};

TEST(DrawingCases, SourceToDrawing) {
  for (const SourceDrawing& c : kCases) {
    Sandbox box;
    box.write("prog.c", c.source);
    RunResult r = box.run({"-v", "-x", "-p40", "prog.c"});
    EXPECT_EQ(r.out, "Structogramm file 'prog.nas' generated\n") << c.name;
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(box.read("prog.nas"), drawing(c.rows, false)) << c.name;
  }
}

}  // namespace
}  // namespace kelt::test
