// The pictures of a source's functions for its page, as the generation draws
// them (generate/function_pictures.h), in a private temporary directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generate/generation_state.h"
#include "site/site_state.h"
#include "site/source_page.h"

namespace kelt {

struct DrawnFunction {
  SiteFunction f;
  int64_t end_line = 0;
  std::string picture;  // empty for a function without structure to draw
};

// The pictures of one source's page, and their directory.
struct SitePictures {
  std::vector<DrawnFunction> functions;  // in source order
  std::string dir;
};

// Called by the run driver right after the generation g, while the workfile
// is open; draws nothing unless the site st is being made.
void site_pictures(const SiteState& st, Generation& g, SitePictures& p);
// Removes the pictures and their directory.
void remove_pictures(SitePictures& p);

// transitional: until the driver passes the state
SitePictures& legacy_site_pictures();
// transitional: until the driver passes the state
void site_pictures();
// The functions drawn by site_pictures, in source order.
std::vector<DrawnFunction>& drawn_functions();
void remove_pictures();

}  // namespace kelt
