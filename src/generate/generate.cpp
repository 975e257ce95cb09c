// Placeholder until the generation is written.
#include "generate/generate.h"

namespace kelt {

int16_t gen_run() { return 0; }

}  // namespace kelt
