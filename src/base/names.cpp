/*
 * Derives the paths of output files from a source path and prepares the directories they go in.
 * Without an output directory the names stay beside the source; with one, the source path is first
 * reduced to plain components, so that its text cannot climb above that directory. Directory
 * creation starts from the same derived base, checks the existing levels for links leading
 * outside, and only then makes what is missing. The functions share no state beyond errno, which
 * carries a failure to the printed line.
 */
#include "base/names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/console_texts.h"
#include "base/context.h"
#include "base/messages.h"

namespace kelt {
bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path without a leading '/' and without '.' and '..' components: a
// '..' takes back the component before it, one at the start goes.
std::string path_below(const std::string& path) {
  std::vector<std::string_view> parts;
  for (size_t at = 0, end; at < path.size(); at = end + 1) {
    // Without another '/', find gives npos, which min turns into the path's end; the last
    // component is then handled like the others.
    end = std::min(path.find('/', at), path.size());
    std::string_view part(path.data() + at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string below;
  for (std::string_view part : parts) {
    if (!below.empty()) below += '/';
    below += part;
  }
  return below;
}

size_t base_length(const std::string& path) {
  size_t last = path.rfind('/');
  size_t start = last == std::string::npos ? 0 : last + 1;
  size_t first = path.find_first_not_of('.', start);
  // A last component that is empty or only dots has no extension to cut, so the whole path is its
  // base.
  if (first == std::string::npos) return path.size();
  size_t dot = path.find('.', first);
  return dot == std::string::npos ? path.size() : dot;
}

std::string trimmed_dir(const std::string& dir) {
  // "out/" and "out" are one directory; "/" stays the root
  size_t end = dir.size();
  while (end > 1 && dir[end - 1] == '/') --end;
  return dir.substr(0, end);
}

std::string output_base(const std::string& output_dir, const std::string& src) {
  if (output_dir.empty()) return src.substr(0, base_length(src));
  std::string below = path_below(src);
  // The root becomes empty here because the '/' added next would otherwise double it.
  std::string base = output_dir == "/" ? "" : output_dir;
  return base + '/' + below.substr(0, base_length(below));
}

std::string output_whole(const std::string& output_dir, const std::string& src) {
  if (output_dir.empty()) return src;
  return (output_dir == "/" ? "" : output_dir) + '/' + path_below(src);
}

std::string make_name(const std::string& output_dir, const std::string& whole_stem,
                      const std::string& src, const char* extension) {
  return (whole_stem.empty() ? output_base(output_dir, src) : whole_stem) + extension;
}

namespace {

// The path that a name leads to, links followed; empty when it leads nowhere.
std::string real_path(const std::string& name) {
  char* real = ::realpath(name.c_str(), nullptr);
  std::string path = real != nullptr ? real : "";
  std::free(real);
  return path;
}

}  // namespace

std::string link_out_of_output(const std::string& output_dir, const std::string& path) {
  if (output_dir.empty() || !path.starts_with(output_dir + '/')) return "";
  std::string root;
  for (size_t slash = path.find('/', output_dir.size() + 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string dir = path.substr(0, slash);
    struct stat st;
    // Levels below a missing one cannot exist either, so the walk ends here.
    if (::lstat(dir.c_str(), &st) != 0) return "";  // made by the run, a directory
    if (!S_ISLNK(st.st_mode)) continue;
    // The closing '/' on both sides keeps /data/output from passing as inside /data/out.
    if (root.empty()) root = real_path(output_dir) + '/';
    std::string target = real_path(dir) + '/';
    // A dangling link resolves to nothing, leaving target as "/", so it is reported too.
    if (root.size() <= 1 || !target.starts_with(root)) return dir;
  }
  return "";
}

bool make_output_dirs(Console& con, const std::string& output_dir, const std::string& src) {
  if (output_dir.empty()) return true;
  std::string base = output_base(output_dir, src);
  if (std::string link = link_out_of_output(output_dir, base); !link.empty()) {
    print_fmt(con, text(Text::kLinkOut), link.c_str(), output_dir.c_str());
    return false;
  }
  std::string dir = base.substr(0, base.rfind('/'));
  if (dir.empty() || is_directory(dir)) return true;
  // each level in turn; one that a parallel run made meanwhile is no failure
  int error = 0;
  // Starting at 1 skips a leading '/'; out/lib gives out, then, with slash at npos, the whole
  // out/lib.
  for (size_t slash = dir.find('/', 1); error == 0; slash = dir.find('/', slash + 1)) {
    std::string level = dir.substr(0, slash);
    if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) error = errno;
    if (slash == std::string::npos) break;
  }
  if (error == 0 && is_directory(dir)) return true;
  // The checks in between may overwrite errno, so the saved value is put back for print_sys_error.
  errno = error != 0 ? error : ENOTDIR;  // a file where the last level should be
  print_sys_error(con, "mkdir");
  return false;
}

}  // namespace kelt
