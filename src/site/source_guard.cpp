#include "site/source_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include "files/run_files.h"
#include "site/content_hash.h"

namespace kelt {

void guard_sources(SiteState& st, const SourceList& sources) {
  st.source_files.clear();
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& path = sources[i].path;
    // one descriptor gives the file and the hash of its content; what is no
    // regular file is not read (a pipe would not end)
    int fd = open_regular(path);
    struct stat file;
    if (fd >= 0 ? ::fstat(fd, &file) == 0 : ::stat(path.c_str(), &file) == 0)
      st.source_files.emplace(file.st_dev, file.st_ino);
    if (fd < 0) continue;
    auto named = st.run.sources.find(path);
    if (named != st.run.sources.end()) named->second.hashed = hash_content(fd, named->second.hash);
    ::close(fd);
  }
}

bool is_a_source(const SiteState& st, const std::string& name) {
  struct stat file;
  return !st.source_files.empty() && ::stat(name.c_str(), &file) == 0 &&
         st.source_files.count({file.st_dev, file.st_ino}) != 0;
}

}  // namespace kelt
