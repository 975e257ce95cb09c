// The progress line of a run over several sources: on standard error when
// it is a terminal, rewritten in place at most ten times a second, cleared
// at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace kelt {

class Progress {
 public:
  // Shown when there is more than one source and standard error is a
  // terminal; otherwise every call does nothing.
  explicit Progress(size_t total);
  ~Progress() { hide(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  bool enabled() const { return enabled_; }
  // One source done; drawn when its run wrote a drawing.
  void count(bool drawn);
  // Takes the line away, before other output goes to the terminal.
  void hide();
  // Draws the line up to date: at once when it was taken away (output went
  // above it), in place when a tenth of a second has passed since the last
  // rewrite.
  void tick();

  // The text of the line: done of total, drawn, failed, the time left.
  static std::string text(size_t done, size_t total, size_t drawn, double seconds_left);

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  size_t total_;
  size_t done_ = 0;
  size_t drawn_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point written_at_{};
  std::string line_;

  void show();
};

}  // namespace kelt
