// Rewrites an output of 2 to 10 pages page after page.
#pragma once

namespace kelt {

void page_split();

}  // namespace kelt
