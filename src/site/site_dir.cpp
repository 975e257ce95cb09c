#include "site/site_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

std::string site_name_of(const std::string& dir) {
  std::string rel = path_below(dir);
  std::string leaf = leaf_of(rel);
  return leaf.empty() ? "site" : leaf;
}

}  // namespace kelt
