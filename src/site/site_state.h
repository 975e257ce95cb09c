// The site's state: what a run with -s knows of its site, from the command
// line to the last page.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "site/source_record.h"
#include "tree/tree_run.h"
#include "tree/tree_state.h"

namespace kelt {

// A source's place among the sources of the run (its record's file) and
// the names of its page and its drawing in the site.
struct SiteSource {
  size_t number = 0;
  std::string page;
  std::string stem;
  uint64_t hash = 0;    // of its content, as the run found it
  bool hashed = false;  // false: it could not be read
};

// What the child of a source knows from its parent: the site, the draw of
// a source and where its record goes.
struct SiteRun {
  std::string dir;
  std::string name;
  DrawSource draw;
  std::string records;  // a private temporary directory
  std::map<std::string, SiteSource> sources;  // by path
};

// -s with -d<rev>: what the comparison with rev found, handed to the site
// as data. It holds a name per changed function, so it grows with the
// change, not with the sources.
struct SiteChanges {
  std::string rev;     // as given; empty: no comparison, no changes page
  std::string commit;  // the commit rev named, which joins the options key
  std::string page;    // the changes page, written in a private directory
  // the changed functions by their source's path in the site, each with
  // its id on the changes page (the first of a name)
  std::map<std::string, std::map<std::string, std::string>> changed;
};

struct SiteState {
  bool on = false;     // -s
  std::string title;   // --title; empty for none
  bool files = false;  // --site-files: each source keeps its .nas and .svg in the site
  SiteRun run;
  // the sources unchanged since the last run, by their place in the site,
  // with their records
  std::map<std::string, SourceRecord*> kept_records;
  // the files of the run's sources, which no file of the site is written over
  std::set<std::pair<dev_t, ino_t>> source_files;
  // the private directory of the records, while the sources are drawn
  TreeState tree;
  SiteChanges changes;
};

}  // namespace kelt
