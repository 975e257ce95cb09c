#include <cstdlib>
#include <filesystem>

#include "diff/diff_state.h"
#include "tree/stop_signals.h"

namespace kelt {

DiffDir::DiffDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kelt-diff-XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) return;
  path_ = name;
  watch_stop_signals();
  remove_on_stop(path_.c_str());
}

DiffDir::~DiffDir() {
  if (!made()) return;
  keep_on_stop(path_.c_str());
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kelt
