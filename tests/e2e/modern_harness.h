// Sources run without and with -m: the console lines, exit code and
// workfile of both runs, each worked out by hand.
#pragma once

#include <string>
#include <vector>

namespace kelt::test {

struct Outcome {
  std::vector<std::string> console;  // lines between the start line and the result line
  // The workfile; empty when a structure is left open, since the run then
  // deletes it and ends abnormally, with exit code 4.
  std::vector<std::string> records;
};

struct ModernCase {
  const char* name;
  std::string source;
  std::vector<std::string> options;  // besides prog.c -w -x, in both runs
  Outcome classic;                   // without -m
  Outcome modern;                    // with -m
};

// Runs kelt with args on source and expects the outcome.
void expect_outcome(const std::string& source, const std::vector<std::string>& args,
                    const Outcome& expected);
// Runs the case without and with -m.
void run_both(const ModernCase& c);

}  // namespace kelt::test
