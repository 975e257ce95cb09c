// The structogram generation: reads the workfile and writes the drawing.
#pragma once

#include <cstdint>

namespace kelt {

int16_t gen_run();

}  // namespace kelt
