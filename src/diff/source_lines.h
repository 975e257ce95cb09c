// The lines of a source, read forward for the page's listings: a listing
// before the last one read opens the file again, so memory holds one line.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace kelt {

class SourceLines {
 public:
  explicit SourceLines(std::string path) : path_(std::move(path)) {}
  // Calls each with every line from first to last that the file has.
  void lines(int64_t first, int64_t last, const std::function<void(int64_t, const std::string&)>& each);

 private:
  std::string path_;
  std::ifstream in_;
  int64_t next_ = 1;  // the number of the line the stream reads next
};

}  // namespace kelt
