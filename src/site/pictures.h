// The pictures of a source's functions for its page: after the drawing of
// the whole file, every function is drawn again alone, as -f draws it, into
// a picture of its own in a private temporary directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "site/source_page.h"

namespace kelt {

struct DrawnFunction {
  SiteFunction f;
  int64_t end_line = 0;
  std::string picture;  // empty for a function without structure to draw
};

// Called by the run driver right after the generation, while the workfile
// is open; draws nothing unless the site is being made.
void site_pictures();
// The functions drawn by site_pictures, in source order.
std::vector<DrawnFunction>& drawn_functions();
// Removes the pictures and their directory.
void remove_pictures();

}  // namespace kelt
