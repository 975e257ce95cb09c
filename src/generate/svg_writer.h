// The picture of the drawing: with -g the drawing steps also go to
// <base>.svg, a scalable SVG picture written as the generation goes.
#pragma once

#include <cstdint>
#include <string>

namespace kelt {

// Source text as XML character data, appended to out: markup characters
// escaped, UTF-8 sequences kept, any other byte above 127 taken as Latin-1,
// tabs as blanks, and control characters, which XML does not allow, shown
// as U+FFFD.
void put_escaped(std::string& out, const char* text, int64_t n);

// Creates the picture file and starts the picture when -g asked for one;
// a file that cannot be created is reported and the run goes on without it.
void picture_begin();
// The pictures from now on go to the file of this name; an empty name
// gives the name beside the drawing again.
void picture_to(const std::string& name);
// Ends the picture below the last line of the drawing and closes its file.
void picture_end();

}  // namespace kelt
