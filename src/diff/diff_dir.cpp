#include <cstdlib>
#include <filesystem>

#include "diff/diff_state.h"

namespace kelt {

DiffDir::DiffDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kelt-diff-XXXXXX";
  if (::mkdtemp(name.data()) != nullptr) path_ = name;
}

DiffDir::~DiffDir() {
  std::error_code ignored;
  if (made()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace kelt
