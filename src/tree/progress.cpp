#include "tree/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "base/console_texts.h"

namespace kelt {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr const char* kClear = "\r\033[K";

// "1:05", "2:03:09", or "?" before the first source is done.
std::string duration(double seconds) {
  if (seconds < 0) return "?";
  long s = static_cast<long>(seconds + 0.5);
  char buf[32];
  if (s >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

// The columns of the terminal on standard error, 0 when unknown.
size_t terminal_columns() {
  struct winsize ws = {};
  return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 ? ws.ws_col : 0;
}

}  // namespace

Progress::Progress(size_t total) : enabled_(total > 1 && ::isatty(STDERR_FILENO)), total_(total) {}

std::string Progress::text(size_t done, size_t total, size_t drawn, double seconds_left) {
  char buf[160];
  // kelt::text: the member text would hide it
  std::snprintf(buf, sizeof buf, kelt::text(Text::kProgress), done, total, drawn, done - drawn,
                duration(seconds_left).c_str());
  return buf;
}

void Progress::count(bool drawn) {
  ++done_;
  if (drawn) ++drawn_;
}

void Progress::hide() {
  if (!shown_) return;
  std::fputs(kClear, stderr);
  std::fflush(stderr);
  shown_ = false;
}

void Progress::tick() {
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  // in place at most every tenth of a second; below lines printed at once
  if (shown_ && now - written_at_ < kRedrawEvery) return;
  double elapsed = std::chrono::duration<double>(now - start_).count();
  double left =
      done_ == 0 ? -1 : elapsed / static_cast<double>(done_) * static_cast<double>(total_ - done_);
  line_ = text(done_, total_, drawn_, left);
  // one column short of the width, so that the terminal does not wrap it
  size_t columns = terminal_columns();
  if (columns > 1 && line_.size() >= columns) line_.resize(columns - 1);
  written_at_ = now;
  show();
}

void Progress::show() {
  std::fputs(kClear, stderr);
  std::fputs(line_.c_str(), stderr);
  std::fflush(stderr);
  shown_ = true;
}

}  // namespace kelt
