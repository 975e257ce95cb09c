// The picture of the drawing: with -g the drawing steps also go to
// <base>.svg, a scalable SVG picture written as the generation goes.
#pragma once

#include <string>

#include "generate/generation_state.h"

namespace kelt {

// Creates the picture file and starts the picture when -g asked for one;
// a file that cannot be created is reported and the run goes on without it.
void picture_begin(Generation& g);
// The pictures from now on go to the file of this name; an empty name
// gives the name beside the drawing again.
void picture_to(Generation& g, const std::string& name);
// Ends the picture below the last line of the drawing and closes its file.
void picture_end(Generation& g);

}  // namespace kelt
