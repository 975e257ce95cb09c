// SIGINT, SIGTERM and SIGHUP in the processes of a run over several
// sources. A process that has children passes the signal on to them and
// lets its own code wait for them; a process without children removes its
// private directories and ends by the signal at once. Either way the
// process ends with the signal's status, as if it had not caught it.
#pragma once

#include <sys/types.h>

namespace kelt {

// Catches the three signals from now on in this process and the children
// it forks; more calls change nothing.
void watch_stop_signals();

// In a child right after its fork: none of the parent's children or
// directories are its own; it ends at once when its parent is gone, and on
// SIGTERM when the parent goes later.
void stop_signals_in_child(pid_t parent);

// The children the signal is passed on to while they run.
void pass_signals_to(pid_t child);
void stop_passing_to(pid_t child);

// A directory that is removed with its files (as remove_dir_files does) when
// a signal ends the process; up to a few at a time. The name is copied.
void remove_on_stop(const char* dir);
void keep_on_stop(const char* dir);

// The signal caught so far, 0 for none.
int stop_signal();
// When a signal was caught: removes the directories and ends the process by
// that signal.
void end_if_stopped();

// Removes the files of the directory and of its subdirectories (one level
// down), the subdirectories, and then the directory; what it cannot remove
// stays. Safe in a signal handler.
void remove_dir_files(const char* dir);

}  // namespace kelt
