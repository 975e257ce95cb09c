// The comparison page's frame and pieces (src/diff/assets), embedded into
// the program when it is built.
#pragma once

#include <string_view>

namespace kelt {

// ORDER ASSETS: the order of the files in CMakeLists.txt.
extern const std::string_view kDiffAssets[];
inline std::string_view diff_assets() { return kDiffAssets[0]; }

}  // namespace kelt
