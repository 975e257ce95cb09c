// -s: a static HTML site of the sources, written into the output directory
// (-o): an index, a page per source, a search index and a manifest.
#pragma once

#include <string>
#include <vector>

#include "site/site_state.h"
#include "tree/tree_run.h"

namespace kelt {

// -s was given.
void site_enable(SiteState& st);
bool site_on(const SiteState& st);
// Back to the start state (no site).
void site_reset(SiteState& st);

// Draws every source of paths that changed since the site's last run into
// the site, up to jobs at once, each with draw (which runs
// run_ctx.src_name, console lines and all, and returns its exit code), and
// writes the index, the search index and the manifest; returns the exit code
// of the whole call. args are the command line's options, for the manifest
// and the index.
int site_run(SiteState& st, const std::vector<std::string>& paths,
             const std::vector<std::string>& args, int jobs, const DrawSource& draw);

// transitional: until the driver passes the state
void site_enable();
bool site_on();
void site_reset();
int site_run(const std::vector<std::string>& paths, const std::vector<std::string>& args, int jobs,
             const DrawSource& draw);

}  // namespace kelt
