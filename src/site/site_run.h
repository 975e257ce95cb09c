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

// Draws every source of paths that changed since the site's last run into
// the site, up to jobs at once, each with draw (which runs
// run_ctx.src_name, console lines and all, and returns its exit code), and
// writes the index, the search index and the manifest; returns the exit code
// of the whole call. args are the command line's options, for the manifest
// and the index.
int site_run(const std::vector<std::string>& paths, const std::vector<std::string>& args, int jobs,
             int (*draw)());

}  // namespace kelt
