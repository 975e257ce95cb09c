#include "site/site_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/console_texts.h"
#include "base/messages.h"
#include "base/names.h"
#include "site/assets.h"
#include "site/page_file.h"
#include "site/site_paths.h"

namespace kelt {
namespace {

// Empty, or holding only the site's own directory, which a run that stopped
// before its first manifest left.
bool dir_is_empty(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool empty = true;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != ".." && name != kOwnDir) empty = false;
  }
  ::closedir(d);
  return empty;
}

// The site's own directory, made where it is missing; a link or a file of
// its name is no site's.
bool make_own_dir(Console& con, const std::string& dir) {
  std::string own = dir + '/' + kOwnDir;
  struct stat st;
  if (::lstat(own.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    print_fmt(con, text(Text::kNotASite), dir.c_str());
    return false;
  }
  if (::mkdir(own.c_str(), 0777) == 0 || errno == EEXIST) return true;
  print_sys_error(con, "mkdir");
  print_fmt(con, text(Text::kNoSiteDir), dir.c_str());
  return false;
}

}  // namespace

SiteLock::~SiteLock() {
  if (handle_ >= 0) ::close(handle_);
}

bool SiteLock::take(Console& con, const std::string& dir) {
  std::string name = dir + '/' + kLock;
  handle_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (handle_ < 0) {
    print_sys_error(con, "open");
    print_fmt(con, text(Text::kNoSiteDir), dir.c_str());
    return false;
  }
  // a run that holds it is waited for, as for a drawing: one that was just
  // stopped lets it go as soon as its last process has ended
  bool busy = false;
  for (int how = LOCK_EX | LOCK_NB; ::flock(handle_, how) != 0;) {
    if (errno == EWOULDBLOCK && !busy) {
      print_fmt(con, text(Text::kBusy), dir.c_str());
      busy = true;
      how = LOCK_EX;
    } else if (errno != EINTR) {
      print_sys_error(con, "flock");
      return false;
    }
  }
  return true;
}

bool prepare_dir(Console& con, const std::string& dir, SiteLock& lock, Manifest& old) {
  if (!is_directory(dir)) {
    if (!make_dirs_for("", dir + "/") && !is_directory(dir)) {
      print_sys_error(con, "mkdir");
      print_fmt(con, text(Text::kNoSiteDir), dir.c_str());
      return false;
    }
  }
  std::string manifest = dir + '/' + kManifest;
  if (!begins_as_manifest(manifest) && !dir_is_empty(dir)) {
    print_fmt(con, text(Text::kNotASite), dir.c_str());
    return false;
  }
  if (!make_own_dir(con, dir) || !lock.take(con, dir)) return false;
  // read under the lock: a run that held the site meanwhile may have changed it
  if (read_manifest(manifest, old)) return true;
  old = Manifest{};
  if (dir_is_empty(dir)) return true;
  print_fmt(con, text(Text::kNotASite), dir.c_str());
  return false;
}

std::vector<std::string> files_of(const SourceRecord& r, bool drawings) {
  std::vector<std::string> files = {r.page, xref_piece_of(r.page), uses_file_of(r.page)};
  if (drawings) files.insert(files.end(), {drawing_of(r.stem), picture_of(r.stem)});
  return files;
}

bool through_link(const std::string& dir, const std::string& path) {
  for (size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    struct stat st;
    if (::lstat((dir + '/' + path.substr(0, slash)).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return true;
  }
  return false;
}

void remove_source_files(const std::string& dir, const SourceRecord& r, bool drawings,
                         const std::set<std::string>& in_use) {
  if (!inside_site(r)) return;
  for (const std::string& name : files_of(r, drawings)) {
    if (in_use.count(name) == 0 && !through_link(dir, name)) ::unlink((dir + '/' + name).c_str());
  }
  // and the directories that held nothing else
  for (std::string d = r.rel; d.rfind('/') != std::string::npos;) {
    d.resize(d.rfind('/'));
    if (through_link(dir, d + '/') || ::rmdir((dir + '/' + d).c_str()) != 0) break;
  }
}

bool write_assets(const SiteState& st, const std::string& dir, std::string& failed) {
  for (auto [name, which] : {std::pair{"/_kelt/site.css", Asset::kStyle},
                             std::pair{"/_kelt/site.js", Asset::kScript}}) {
    failed = dir + name;
    if (!write_if_changed(st, failed, std::string(asset(which)))) return false;
  }
  return true;
}

// The directory a PATH stands for, as its components: a directory itself,
// a file the one it is in.
std::vector<std::string> dir_parts(const std::string& path) {
  struct stat st;
  bool dir = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  std::string below = path_below(path);
  std::vector<std::string> parts;
  for (size_t at = 0, end; at < below.size(); at = end + 1) {
    end = std::min(below.find('/', at), below.size());
    parts.push_back(below.substr(at, end - at));
  }
  if (!dir && !parts.empty()) parts.pop_back();
  return parts;
}

void set_site_title(SiteState& st, const std::string& title) { st.title = title; }

std::string site_name_of(const SiteState& st, const std::vector<std::string>& paths,
                         const std::string& dir) {
  if (!st.title.empty()) return st.title;
  std::vector<std::string> common;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::vector<std::string> parts = dir_parts(paths[i]);
    if (i == 0) common = parts;
    size_t n = 0;
    while (n < common.size() && n < parts.size() && common[n] == parts[n]) ++n;
    common.resize(n);
  }
  if (!common.empty()) return common.back();
  // the PATHs name no directory of their own: the site's
  std::string leaf = leaf_of(path_below(dir));
  return leaf.empty() ? "site" : leaf;
}

}  // namespace kelt
