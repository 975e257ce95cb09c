// A run over several sources: each source is a run of its own in a child
// process, exactly the run of a command with that source alone, and the
// console lines of the runs come out in the order of the sources.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/options.h"
#include "base/settings.h"
#include "engine/driver.h"
#include "tree/job_runner.h"
#include "tree/source_list.h"

namespace kelt {

// What the tree and the site read of the command: its options, the settings
// they give and its console. Every source's drawing makes its own run.
struct Command {
  const Options& opt;
  const Settings& settings;
  Console& con;
};

// Called in the parent for every source in order, after its console lines
// were printed.
using SourceDone = std::function<void(const Source& source, const JobResult& result)>;
// In the child of a source: draws the source asked for and says how it ended.
using DrawSource = std::function<Outcome(const SourceRequest& req)>;

// Runs draw for every source, up to run.opt.jobs at once, with the progress
// line on a terminal; returns the highest exit code of the sources, 0 when
// all drew.
int run_sources(const Command& run, const SourceList& sources, const DrawSource& draw,
                const SourceDone& done = {});
// The sources of run.opt.paths, run by run_sources.
int run_tree(const Command& run, const DrawSource& draw);

}  // namespace kelt
