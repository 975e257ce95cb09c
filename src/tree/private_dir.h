// The private directory of a site run in the directory of temporary files
// ($TMPDIR, else the system's): named kelt-records-<pid>-XXXXXX and holding
// the file "lock", which the run keeps locked (flock) for as long as it, or
// a process forked from it, lives; each source's run keeps its pictures in
// a directory of its own inside. A signal that ends the run removes it; a
// later run removes those whose run is gone, and nothing else.
#pragma once

#include <string>

#include "tree/tree_state.h"

namespace kelt {

// A new private directory, empty but for its lock, held in st; empty with
// errno set when none can be made, failed then the call that failed.
std::string make_private_dir(TreeState& st, const char*& failed);
// Removes a directory held in st with what is in it.
void remove_private_dir(TreeState& st, const std::string& dir);
// Removes the private directories of runs that are gone: only a directory
// of this user whose name is one kelt gives, whose process no longer
// exists and whose lock no process holds, and in it only files and the
// directories of files that the sources' runs made.
void remove_dead_private_dirs();

}  // namespace kelt
