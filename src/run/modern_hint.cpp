#include "run/modern_hint.h"

#include <unistd.h>

#include <cstdio>

#include "base/console_texts.h"
#include "files/run_files.h"

namespace kelt {
namespace {

// What the bytes read so far say about the next one.
struct Scan {
  bool line_start = true;  // only blanks and tabs since the line began
  bool after_slash = false;

  // true when c completes "//" or is a '#' at the start of a line
  bool modern(char c) {
    bool found = (c == '/' && after_slash) || (c == '#' && line_start);
    after_slash = c == '/';
    if (c == '\n') line_start = true;
    else if (c != ' ' && c != '\t') line_start = false;
    return found;
  }
};

}  // namespace

bool looks_like_modern_c(const std::string& path) {
  // a pipe or a device was read once, by the run
  int fd = open_regular(path);
  if (fd < 0) return false;
  Scan scan;
  char buf[65536];
  bool found = false;
  for (ssize_t n; !found && (n = ::read(fd, buf, sizeof buf)) > 0;)
    for (ssize_t i = 0; !found && i < n; ++i) found = scan.modern(buf[i]);
  ::close(fd);
  return found;
}

void hint_modern_c(const std::string& path) {
  if (looks_like_modern_c(path)) std::fprintf(stderr, text(Text::kModernHint), path.c_str());
}

}  // namespace kelt
