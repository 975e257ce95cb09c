// The pictures of a source's functions for its page: the engine draws them
// (generate/function_pictures.h) into a private temporary directory that the
// site makes for the source, and hands them back with the drawing's outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "generate/function_measures.h"
#include "generate/function_pictures.h"
#include "site/site_state.h"
#include "site/source_record.h"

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

// What the engine calls, once, for the directory of the source's pictures:
// it is made inside the site's private records directory, which goes with
// the run, and its name kept in p.
std::function<std::string()> picture_dir_for(const SiteState& st, Console& con, SitePictures& p);
// The pictures the engine drew, with their measures (one each, or none), as
// the site keeps their functions.
void keep_pictures(SitePictures& p, std::vector<FunctionPicture>&& drawn,
                   const std::vector<FunctionMeasure>& measures);
// Removes the pictures and their directory.
void remove_pictures(SitePictures& p);

}  // namespace kelt
