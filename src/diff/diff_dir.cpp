/*
 * Makes a private temporary directory, registered for removal on a stop signal, and deletes it
 * with its contents at destruction.
 */
#include <cstdlib>
#include <filesystem>

#include "diff/diff_state.h"
#include "files/run_files.h"
#include "tree/stop_signals.h"

namespace kelt {

DiffDir::DiffDir() {
  std::string name = temp_directory() + "/kelt-diff-XXXXXX";
  // mkdtemp fills in the X's in place; on failure path_ stays unset.
  if (::mkdtemp(name.data()) == nullptr) return;
  path_ = name;
  watch_stop_signals();
  remove_on_stop(path_.c_str());
}

DiffDir::~DiffDir() {
  if (!made()) return;
  keep_on_stop(path_.c_str());
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kelt
