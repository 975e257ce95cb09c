// Placeholder until the analysis main loop is written.
#include "analysis/analyse.h"

namespace kelt {

int src_analyse() { return 0; }

}  // namespace kelt
