// One source of a site: in its child process it is drawn, its page written
// and its record left for the parent, which reads it back.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "site/source_record.h"
#include "tree/job_runner.h"
#include "tree/source_list.h"

namespace kelt {

// A source's place among the sources of the run (its record's file) and
// the names of its page and its drawing in the site.
struct SiteSource {
  size_t number = 0;
  std::string page;
  std::string stem;
};

// What the child of a source knows from its parent: the site, the draw of
// a source and where its record goes.
struct SiteRun {
  std::string dir;
  std::string name;
  int (*draw)() = nullptr;
  std::string records;  // a private temporary directory
  std::map<std::string, SiteSource> sources;  // by path
};

extern SiteRun site_run_state;

// In the child of a source: draws run_ctx.src_name, writes its page and
// leaves its record; returns the exit code of the source's run.
int draw_for_site();
// In the parent: the record the child left, or one made of what the run
// printed when it left none (a source that could not be run, a crash).
SourceRecord record_of(const Source& s, const JobResult& result);

}  // namespace kelt
