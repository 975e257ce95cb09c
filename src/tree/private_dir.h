// The private directories of a run in the directory of temporary files
// ($TMPDIR, else the system's): named <kind's prefix><pid>-XXXXXX and
// holding the file "lock", which the run keeps locked (flock) for as long as
// it, or a process forked from it, lives. A signal that ends the run
// removes them; a later run removes those whose run is gone, and nothing
// else.
#pragma once

#include <string>

namespace kelt {

// ORDER PRIVATE: as kPrivatePrefixes in private_dir.cpp.
enum class PrivateDir { kPictures, kRecords };

// A new private directory of the kind, empty but for its lock; empty with
// errno set when none can be made, failed then the call that failed.
std::string make_private_dir(PrivateDir kind, const char*& failed);
// Removes the directory with the files in it.
void remove_private_dir(const std::string& dir);
// Removes the private directories of runs that are gone: only a directory
// of this user whose name is one kelt gives, whose process no longer
// exists and whose lock no process holds, and in it only files.
void remove_dead_private_dirs();

}  // namespace kelt
