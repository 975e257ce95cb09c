#include "tree/source_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_map>

#include "run/names.h"

namespace kelt {
namespace {

enum class Kind { kOther, kFile, kDir };

// A directory entry's kind without following a link to a directory; a link
// to a regular file counts as that file.
Kind kind_of(const dirent& entry, const std::string& path) {
  unsigned char type = entry.d_type;
  struct stat st;
  if (type == DT_UNKNOWN) {
    if (::lstat(path.c_str(), &st) != 0) return Kind::kOther;
    if (S_ISDIR(st.st_mode)) return Kind::kDir;
    type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
  }
  if (type == DT_DIR) return Kind::kDir;
  if (type == DT_REG) return Kind::kFile;
  if (type != DT_LNK) return Kind::kOther;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? Kind::kFile : Kind::kOther;
}

bool is_c_source(std::string_view name) { return name.size() >= 2 && name.ends_with(".c"); }

std::string join(const std::string& dir, const char* name) {
  return dir.ends_with('/') ? dir + name : dir + '/' + name;
}

// The C sources below dir, and the directories that could not be read, in
// the order found.
void walk(const std::string& dir, std::vector<Source>& found) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    found.push_back({dir, "", "opendir", errno});
    return;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(d)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = join(dir, entry->d_name);
    Kind kind = kind_of(*entry, path);
    if (kind == Kind::kDir) walk(path, found);
    if (kind == Kind::kFile && is_c_source(name)) found.push_back({path, ""});
    errno = 0;
  }
  int error = errno;
  ::closedir(d);
  if (error != 0) found.push_back({dir, "", "readdir", error});
}

// One name for every spelling of a base: "." and empty components left out.
std::string base_key(const std::string& base) {
  std::string key = base.starts_with('/') ? "/" : "";
  for (size_t at = 0, end; at < base.size(); at = end + 1) {
    end = std::min(base.find('/', at), base.size());
    std::string_view part(base.data() + at, end - at);
    if (part.empty() || part == ".") continue;
    if (!key.empty() && !key.ends_with('/')) key += '/';
    key += part;
  }
  return key;
}

void mark_same_bases(std::vector<Source>& sources) {
  std::unordered_map<std::string, size_t> first;
  for (size_t i = 0; i < sources.size(); ++i) {
    Source& s = sources[i];
    if (s.dir_call != nullptr || s.empty_dir) continue;
    s.base = output_base(s.path);
    auto [at, fresh] = first.emplace(base_key(s.base), i);
    if (!fresh) s.same_base_as = at->second;
  }
}

}  // namespace

bool is_source_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<Source> list_sources(const std::vector<std::string>& paths) {
  std::vector<Source> sources;
  for (const std::string& path : paths) {
    if (!is_source_dir(path)) {
      sources.push_back({path, ""});
      continue;
    }
    std::vector<Source> found;
    walk(path, found);
    if (found.empty()) {
      Source none{path, ""};
      none.empty_dir = true;
      found.push_back(none);
    }
    std::sort(found.begin(), found.end(),
              [](const Source& a, const Source& b) { return a.path < b.path; });
    sources.insert(sources.end(), std::make_move_iterator(found.begin()),
                   std::make_move_iterator(found.end()));
  }
  mark_same_bases(sources);
  return sources;
}

}  // namespace kelt
