#include "site/source_guard.h"

#include <sys/stat.h>

namespace kelt {

void guard_sources(SiteState& st, const SourceList& sources) {
  st.source_files.clear();
  for (size_t i = 0; i < sources.size(); ++i) {
    struct stat file;
    if (::stat(sources[i].path.c_str(), &file) == 0)
      st.source_files.emplace(file.st_dev, file.st_ino);
  }
}

bool is_a_source(const SiteState& st, const std::string& name) {
  struct stat file;
  return !st.source_files.empty() && ::stat(name.c_str(), &file) == 0 &&
         st.source_files.count({file.st_dev, file.st_ino}) != 0;
}

}  // namespace kelt
