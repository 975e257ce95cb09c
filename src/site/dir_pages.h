// The page of a directory of the site (<dir>/index.html): its breadcrumb,
// its totals, its subdirectories with theirs, its files, and the table of
// the functions of its own files, which the script sorts by any column. The
// index of the site is the root's page, made of the same parts.
#pragma once

#include <string>

#include "site/dir_tree.h"
#include "site/page_file.h"
#include "site/site_state.h"

namespace kelt {

// The totals as list items.
void put_totals(std::string& out, const DirTotals& t);
// The directories, files and functions of the listing, for its page: the
// files' drawings linked where the site keeps them, the functions changed
// since -d's revision marked.
void put_dir_body(const SiteState& st, PageFile& page, const DirListing& d);

// Writes the pages of every directory below the root and then the index,
// in one pass over records (sorted by rel); false, with errno set and
// failed the file, when one cannot be written.
bool write_dir_pages(const SiteState& st, const std::string& dir,
                     const std::vector<SourceRecord>& records, const std::string& site,
                     const std::string& options, std::string& failed);

// Removes the pages of the directories of old that records no longer have,
// before their directories are removed; nothing through a link.
void remove_gone_dir_pages(const std::string& dir, const std::vector<SourceRecord>& old,
                           const std::vector<SourceRecord>& records);

}  // namespace kelt
