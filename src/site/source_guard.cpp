#include "site/source_guard.h"

#include <sys/stat.h>

#include <set>
#include <utility>

namespace kelt {
namespace {

std::set<std::pair<dev_t, ino_t>> source_files;

}  // namespace

void guard_sources(const SourceList& sources) {
  source_files.clear();
  for (size_t i = 0; i < sources.size(); ++i) {
    struct stat st;
    if (::stat(sources[i].path.c_str(), &st) == 0) source_files.emplace(st.st_dev, st.st_ino);
  }
}

bool is_a_source(const std::string& name) {
  struct stat st;
  return !source_files.empty() && ::stat(name.c_str(), &st) == 0 &&
         source_files.count({st.st_dev, st.st_ino}) != 0;
}

}  // namespace kelt
