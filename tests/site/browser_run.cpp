/*
 * Runs a node script against chromium through the shell, captures its output in the sandbox and
 * parses that into a map.
 */
#include "site/browser_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "site/site_check.h"

namespace kelt::test {
namespace {

const char* const kChromium = "/usr/bin/chromium";

}  // namespace

std::map<std::string, std::string> findings(const std::string& out) {
  std::map<std::string, std::string> f;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    size_t blank = line.find(' ');
    // Only the first blank splits, so values may hold blanks; a line without one is dropped, and a
    // repeated name keeps its last value.
    if (blank != std::string::npos) f[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return f;
}

std::string shell_word(const std::string& s) {
  std::string w = "'";
  // A quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : s) w += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return w + "'";
}

void need_browser() {
  if (!node_tools().empty() &&
      std::system("command -v node >/dev/null && test -x /usr/bin/chromium") == 0)
    return;
  const char* ci = std::getenv("CI");
  // FAIL and GTEST_SKIP return from this function only, so the caller must check for both.
  if (ci != nullptr && std::string(ci) == "true")
    FAIL() << "node, chromium or the npm tools are missing";
  GTEST_SKIP() << "node, chromium or puppeteer-core is not installed (see .ci/run)";
}

std::map<std::string, std::string> run_script(const Sandbox& box, const std::string& script,
                                              const std::string& args) {
  // args goes in as it stands, so callers quote its words themselves.
  std::string command = "cd " + shell_word(std::string(KELT_SOURCE_DIR) + "/tests/site/node") +
                        " && node " + script + " " + shell_word(kChromium) + " " + args + " > " +
                        shell_word(box.path("found.txt")) + " 2>&1";
  int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << box.read("found.txt");
  return findings(box.read("found.txt"));
}

}  // namespace kelt::test
