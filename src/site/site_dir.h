// The directory of a site: made or found, its own files (_kelt), and the
// files of a source that is gone.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "site/manifest.h"
#include "site/site_state.h"

namespace kelt {

// The site's own files, beside the pages.
inline const std::string kOwnDir = "_kelt";
inline const std::string kManifest = "_kelt/manifest.txt";
// The lock of a site: one run at a time writes it.
inline const std::string kLock = "_kelt/lock";

// The lock of a site, held while it lives.
class SiteLock {
 public:
  SiteLock() = default;
  SiteLock(const SiteLock&) = delete;
  SiteLock& operator=(const SiteLock&) = delete;
  ~SiteLock();
  // Waits while another run holds the site, after a line that says so;
  // false, after its console lines, when the lock cannot be made.
  bool take(Console& con, const std::string& dir);

 private:
  int handle_ = -1;
};

// Makes dir, or finds it a site or empty, takes its lock and reads its
// manifest into old (none: empty); false after its console line when it is
// neither, or cannot be made.
bool prepare_dir(Console& con, const std::string& dir, SiteLock& lock, Manifest& old);
// The page of a record, and its drawing and picture where the site keeps them.
std::vector<std::string> files_of(const SourceRecord& r, bool drawings);
// Removes the files of the record that no source of the run has (in_use),
// and the directories that held nothing else; nothing by a name that
// leaves the site, or through a link.
void remove_source_files(const std::string& dir, const SourceRecord& r, bool drawings,
                         const std::set<std::string>& in_use);
// Writes the style sheet and the script; false, with errno set, on
// failure, and then failed is the file.
bool write_assets(const SiteState& st, const std::string& dir, std::string& failed);
// Whether a directory of the path below dir is a link.
bool through_link(const std::string& dir, const std::string& path);
// --title: the site's name; empty for none.
void set_site_title(SiteState& st, const std::string& title);
// The site's name in its pages: the title given, else the last component of
// the directory that holds every PATH (a file's own directory), or, where
// the PATHs name none (files of the current directory), of the site's
// directory dir.
std::string site_name_of(const SiteState& st, const std::vector<std::string>& paths,
                         const std::string& dir);

}  // namespace kelt
