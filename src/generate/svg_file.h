// The file of the picture: created beside the drawing like it, written
// through a buffer, and its height written into the places kept for it once
// the picture is finished.
#pragma once

#include <cstdint>
#include <string>

namespace kelt {

class SvgFile {
 public:
  // Creates <base>.svg; a name that leads to the source, the workfile or the
  // drawing is refused. A failure is reported; false then.
  bool create();
  // What is written next goes here.
  std::string& buffer() { return buf_; }
  // Keeps a place for the height at the end of the buffer (two at most).
  void keep_height_place();
  // Writes the buffer out when it is full; false when the picture failed.
  bool spill();
  // Writes the rest and the height into its places, and closes the file;
  // false when the picture failed.
  bool finish(int64_t height);
  // Closes and removes a picture that is not finished.
  void remove();

 private:
  bool flush();
  // A failed call ends the picture: reported, the file removed.
  bool fail(const char* call);

  std::string name_;
  int handle_ = -1;
  std::string buf_;
  int64_t written_ = 0;
  int64_t height_at_[2] = {0, 0};
  int height_places_ = 0;
};

}  // namespace kelt
