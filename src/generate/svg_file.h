// The file of the picture: created beside the drawing like it, written
// through a buffer, and its height written into the places kept for it once
// the picture is finished.
#pragma once

#include <cstdint>
#include <string>

#include "files/new_file.h"
#include "files/run.h"

namespace kelt {

class SvgFile {
 public:
  // the picture of run's source
  explicit SvgFile(Run& run) : run_(run) {}
  SvgFile(const SvgFile&) = delete;
  SvgFile& operator=(const SvgFile&) = delete;
  // A picture that is not finished is removed; the file of its name stays.
  ~SvgFile() { drop(); }

  // Creates <base>.svg; a name that leads to the source, the workfile or the
  // drawing is refused. A failure is reported; false then.
  bool create();
  // The pictures from now on go to the file of this name, new in a private
  // directory of the run; empty: the name beside the drawing.
  void name(const std::string& name) { named_ = name; }
  // The offset in the file that the next byte of the buffer will have.
  int64_t offset() const { return written_ + static_cast<int64_t>(buf_.size()); }
  // Writes bytes over those at offset at, in the buffer or in the file;
  // false when the picture failed.
  bool rewrite(int64_t at, const std::string& bytes);
  // What is written next goes here.
  std::string& buffer() { return buf_; }
  // Keeps a place for the height at the end of the buffer (two at most).
  void keep_height_place();
  // Writes the buffer out when it is full; false when the picture failed.
  bool spill();
  // Writes the rest and the height into its places, and closes the file;
  // false when the picture failed.
  bool finish(int64_t height);

 private:
  bool flush();
  // Closes and removes the unfinished file.
  void drop();
  // A failed call ends the picture: reported, the file removed.
  bool fail(const char* call);

  Run& run_;
  std::string named_;
  std::string name_;
  NewFile file_;  // renamed into place when finished
  int handle_ = -1;
  std::string buf_;
  int64_t written_ = 0;
  int64_t height_at_[2] = {0, 0};
  int height_places_ = 0;
};

}  // namespace kelt
