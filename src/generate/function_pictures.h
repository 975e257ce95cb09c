// The pictures of a source's functions: after the drawing of the whole file,
// every function of the index is drawn again alone, as -f draws it, into a
// picture of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "generate/generation_state.h"

namespace kelt {

// A function of the index, as its picture shows it.
struct FunctionPicture {
  std::string name;
  int64_t line = 0;      // of its header, as the source has it
  int64_t end_line = 0;  // of its body's end
  bool closed = false;   // its body closed; only then it has a width and pages
  bool unread = false;   // it stands in a branch -m does not read
  int64_t width = 0;
  int64_t pages = 0;
  std::string picture;  // empty for a function without structure to draw
};

// Called right after the generation g, while the workfile is open. When the
// functions can be drawn (the run ended well or left the file open, and the
// index was kept), picture_dir is asked once for the directory the pictures
// go into, and every function comes back in source order; otherwise none.
std::vector<FunctionPicture> draw_function_pictures(
    Generation& g, const std::function<std::string()>& picture_dir);

}  // namespace kelt
