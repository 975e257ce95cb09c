// Placeholder until page splitting is written.
#include "run/page_split.h"

namespace kelt {

void page_split() {}

}  // namespace kelt
