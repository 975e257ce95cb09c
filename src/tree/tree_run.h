// A run over several sources: each source is a run of its own in a child
// process, exactly the run of a command with that source alone, and the
// console lines of the runs come out in the order of the sources.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tree/job_runner.h"
#include "tree/source_list.h"

namespace kelt {

// Called in the parent for every source in order, after its console lines
// were printed.
using SourceDone = std::function<void(const Source& source, const JobResult& result)>;
// In the child of a source: runs run_ctx.src_name and returns its exit code.
using DrawSource = std::function<int()>;

// Runs draw for every source, up to jobs at once, with the progress line on a terminal;
// returns the highest exit code of the sources, 0 when all drew.
int run_sources(const SourceList& sources, int jobs, const DrawSource& draw,
                const SourceDone& done = {});
// The sources of the paths, run by run_sources.
int run_tree(const std::vector<std::string>& paths, int jobs, const DrawSource& draw);

}  // namespace kelt
