// -s: a static HTML site of the sources, written into the output directory
// (-o): an index, a page per source, a search index and a manifest.
#pragma once

#include "site/site_state.h"
#include "tree/tree_run.h"

namespace kelt {

// -s was given.
void site_enable(SiteState& st);
bool site_on(const SiteState& st);
// Back to the start state (no site).
void site_reset(SiteState& st);

// Draws every source of run.opt.paths that changed since the site's last
// run into the site, up to run.opt.jobs at once, each with draw (console
// lines and all), and writes the index, the search index and the manifest;
// returns the exit code of the whole call. The options as given go into the
// manifest and the index.
int site_run(SiteState& st, const Command& run, const DrawSource& draw);

}  // namespace kelt
