// -s: a static HTML site of the sources, written into the output directory
// (-o): an index, a page per source, a search index and a manifest.
#pragma once

#include <string>
#include <vector>

namespace kelt {

// -s was given.
void site_enable();
bool site_on();
// Back to the start state (no site).
void site_reset();

// Draws every source of paths into the site and writes its index; returns
// the exit code of the whole call. args are the command line's options,
// for the manifest and the index.
int site_run(const std::vector<std::string>& paths, const std::vector<std::string>& args);

}  // namespace kelt
