// The files of the site that come with kelt (src/site/assets), embedded
// into the program when it is built.
#pragma once

#include <string_view>

namespace kelt {

// ORDER ASSETS: the order of the files in CMakeLists.txt.
enum class Asset : int {
  kPage,       // page.html: the frame of every page
  kFragments,  // fragments.html: the pieces that the writers fill
  kStyle,      // site.css
  kScript,     // site.js
};

extern const std::string_view kAssets[];

inline std::string_view asset(Asset a) { return kAssets[static_cast<int>(a)]; }

}  // namespace kelt
