/*
 * Serves line ranges from one stream that moves forward and restarts to go back.
 */
#include "diff/source_lines.h"

namespace kelt {

void SourceLines::lines(int64_t first, int64_t last,
                        const std::function<void(int64_t, const std::string&)>& each) {
  if (!in_.is_open() || first < next_) {
    in_.close();
    in_.clear();
    in_.open(path_, std::ios::binary);
    next_ = 1;
  }
  std::string line;
  while (next_ <= last && std::getline(in_, line)) {
    if (next_ >= first) each(next_, line);
    ++next_;
  }
}

}  // namespace kelt
