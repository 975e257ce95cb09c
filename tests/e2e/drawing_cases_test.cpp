// Whole runs from a source to its drawing, at a page width of 40 with -x:
// each row is an output line without its last three bytes (blank, CR, LF).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace kelt::test {
namespace {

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
    {"LoopWhoseBodyIsAnIf", "while (a) if (b) c; d;\n", {
        "  +---------------------------------+",
        "  | while  (a)                      |",
        "  |  +------------------------------+",
        "  |  | if  (b)                      |",
        "  |  +-T-----------------+-F--------+",
        "  |  | c;                |          |",
        "  +--+-------------------+----------+",
        "  | d;                              |",
        "  +---------------------------------+",
    }},
    {"ElseIfChainWithoutBraces", "if (a) x; else if (b) y; z;\n", {
        "  +---------------------------------+",
        "  | if  (a)                         |",
        "  +-T----------+-F------------------+",
        "  | x;         | if  (b)            |",
        "  |            +-T-----------+-F----+",
        "  |            | y;          |      |",
        "  +------------+-------------+------+",
        "  | z;                              |",
        "  +---------------------------------+",
    }},
    {"LoopOverAnIfEndedByTheBraceOfItsBlock", "{\nfor (;;)\nif (a)\nx;\n}\n", {
        "  +---------------------------------+",
        "  | for  (;;)                       |",
        "  |  +------------------------------+",
        "  |  | if  (a)                      |",
        "  |  +-T-----------------+-F--------+",
        "  |  | x;                |          |",
        "  +--+-------------------+----------+",
    }},
};

TEST(DrawingCases, SourceToDrawing) {
  for (const SourceDrawing& c : kCases) {
    SCOPED_TRACE(c.name);
    expect_drawing_at_40(c.source, {}, c.rows);
  }
}

}  // namespace
}  // namespace kelt::test
