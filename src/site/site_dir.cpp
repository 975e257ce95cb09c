#include "site/site_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "run/messages.h"
#include "run/names.h"
#include "site/assets.h"
#include "site/page_file.h"
#include "site/site_paths.h"

namespace kelt {
namespace {

constexpr const char* kNotASite =
    "Site directory '%s' holds files that are not a site's: nothing written";
constexpr const char* kNoSiteDir = "Site directory '%s' cannot be made";

std::string given_title;  // --title

bool dir_is_empty(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool empty = true;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") empty = false;
  }
  ::closedir(d);
  return empty;
}

}  // namespace

bool prepare_dir(const std::string& dir, Manifest& old) {
  if (!is_directory(dir)) {
    if (!make_dirs_for("", dir + "/") && !is_directory(dir)) {
      print_sys_error("mkdir");
      print_fmt(kNoSiteDir, dir.c_str());
      return false;
    }
  }
  bool found = read_manifest(dir + '/' + kManifest, old);
  if (!found && !dir_is_empty(dir)) {
    print_fmt(kNotASite, dir.c_str());
    return false;
  }
  if (::mkdir((dir + '/' + kOwnDir).c_str(), 0777) != 0 && errno != EEXIST) {
    print_sys_error("mkdir");
    print_fmt(kNoSiteDir, dir.c_str());
    return false;
  }
  // from now on the directory is a site, even if this run stops half-way
  if (!found && !write_manifest(dir + '/' + kManifest, old)) {
    print_sys_error("write");
    print_fmt(kPageFailed, kManifest.c_str());
    return false;
  }
  return true;
}

void remove_source_files(const std::string& dir, const std::string& rel) {
  for (const std::string& name : {page_of(rel), drawing_of(rel), picture_of(rel)})
    ::unlink((dir + '/' + name).c_str());
  // and the directories that held nothing else
  for (std::string d = rel; d.rfind('/') != std::string::npos;) {
    d.resize(d.rfind('/'));
    if (::rmdir((dir + '/' + d).c_str()) != 0) break;
  }
}

bool write_assets(const std::string& dir) {
  return write_page_file(dir + "/_kelt/site.css", std::string(asset(Asset::kStyle))) &&
         write_page_file(dir + "/_kelt/site.js", std::string(asset(Asset::kScript)));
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

void set_site_title(const std::string& title) { given_title = title; }

std::string site_name_of(const std::vector<std::string>& paths, const std::string& dir) {
  if (!given_title.empty()) return given_title;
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
