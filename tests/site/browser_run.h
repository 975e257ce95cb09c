// Running the scripts of tests/site/node, which drive the Debian chromium
// through a built site, and reading back what they found.
#pragma once

#include <map>
#include <string>

#include "e2e/harness.h"

namespace kelt::test {

// The findings of a script, one "name value" line each.
std::map<std::string, std::string> findings(const std::string& out);

// s quoted for the shell.
std::string shell_word(const std::string& s);

// Fails in CI, else skips, when the browser or its driver is missing; the
// test goes on only when neither happened.
void need_browser();

// Runs a script of tests/site/node with its arguments; its findings, or the
// failure with what it printed.
std::map<std::string, std::string> run_script(const Sandbox& box, const std::string& script,
                                              const std::string& args);

}  // namespace kelt::test
