// The bundled examples and the command lines that draw them, as the README
// gives them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kelt::test {

struct Example {
  const char* name;  // examples/<name>.c, .nas and .svg
  std::vector<std::string> options;
  const char* pages_line;  // the console line before a page split, or ""
  int page_width;          // as the options set it
  bool controls;           // false with -x
  int pages;               // of a split drawing, else 0
};

inline const Example kExamples[] = {
    {"loops", {"-x"}, "", 162, false, 0},
    {"branches", {"-x", "-p76"}, "", 76, false, 0},
    {"switch", {"-x", "-p76"}, "", 76, false, 0},
    {"nested", {"-x", "-p76"}, "", 76, false, 0},
    {"braceless", {"-x", "-p76"}, "", 76, false, 0},
    {"macros", {"-x", "-m", "-p76"}, "", 76, false, 0},
    {"wide", {"-p80"}, "Structogramm output width is 2 pages\n", 80, true, 2},
};

// The command line, run from the top of the tree, that draws the example.
inline std::string command(const Example& e) {
  std::string line = "kelt";
  for (const std::string& option : e.options) line += " " + option;
  return line + " examples/" + e.name + ".c";
}

inline void PrintTo(const Example& e, std::ostream* os) { *os << command(e); }

}  // namespace kelt::test
