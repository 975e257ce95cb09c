// One source of a site: in its child process it is drawn, its page written
// and its record left for the parent, which reads it back.
#pragma once

#include "site/site_state.h"
#include "site/source_record.h"
#include "tree/job_runner.h"
#include "tree/source_list.h"

namespace kelt {

// In the child of a source: draws the source asked for, writes its page and
// leaves its record; says how the source's run ended.
Outcome draw_for_site(SiteState& st, const Command& run, const SourceRequest& req);
// In the parent: the record the child left, or one made of what the run
// printed when it left none (a source that could not be run, a crash).
SourceRecord record_of(const SiteState& st, Console& con, const Source& s,
                       const JobResult& result);

}  // namespace kelt
