// The files of a run that no other run may share. The workfile is the run's
// own: a file without a name, unless -w asks for it by name. The output is
// written by one run at a time: a run takes it before writing it and holds
// it, with the page slices and the picture named from it, until it is
// complete; a second run that would write it waits until then. A workfile
// kept by name is taken the same way.
#pragma once

#include <cstdint>
#include <string>

#include "files/new_file.h"
#include "workfile/comment_map.h"
#include "workfile/function_index.h"
#include "workfile/line_map.h"
#include "workfile/workfile.h"

namespace kelt {

struct Run;

// The files of one source's run, and what the run keeps of each.
struct RunFiles {
  RunFiles(Console& con, const Settings& settings)
      : workfile(con, settings), lines(con), comments(con), functions(con) {}

  Workfile workfile;
  LineMap lines;
  CommentMap comments;
  FunctionIndex functions;
  // The drawing that replaces the output when complete; at any way out of a
  // run that did not finish it, it is removed.
  NewFile new_output;
  // The file of the output's name while the run writes its replacement: a
  // second run that would write it waits until then.
  int held_name = -1;
  // the stem of the derived names of the source being run, where it takes
  // its whole name; empty: its base
  std::string whole_stem;
};

// The directory a file name leads into: what stands before its last '/'.
std::string directory_of(const std::string& name);

// Opens a regular file for reading, without waiting for a pipe's writer:
// the handle, or -1 for a pipe, a device or a directory (errno EINVAL) and
// for a file that cannot be opened.
int open_regular(const std::string& path);

// The most bytes a file that the run writes (the workfile, the drawing) may
// hold: 256 MiB and 64 times the size of the source besides, when that is a
// regular file. More than any source gives (a source of under 1 MB writes
// under 1 GB); a source that does not end, or a little text drawn very wide
// and long, passes it.
int64_t file_bound(const std::string& src_name);

// The directory that temporary files of the system go in.
std::string temp_directory();

// Creates a file of the run without a name in dir, which no other process
// can open or remove: an unnamed temporary file of the mode, or, where the
// filesystem has none, a file of a unique name, created exclusively and
// removed at once. Returns the handle, or -1 with errno set; call is then
// the call that failed.
int create_unnamed(const std::string& dir, int mode, const char*& call);
// The second way alone, for filesystems without unnamed files.
int create_unique_unlinked(const std::string& dir, const char*& call);

// The stem of the derived names of the source about to run (see
// set_whole_stem in base/names.h).
void set_whole_stem(RunFiles& files, const std::string& stem);

// Creates the workfile and opens it for reading and writing: with -w as
// wrk_name, <base>.wrk under output_dir (see make_name), taken for this run
// as the output is; otherwise without a name, in the directory of nas_name
// (in that of temporary files when listing, which writes no output).
// Returns false after the failed call's line and "Workfile cannot be
// created".
bool open_workfile(Run& run, const std::string& output_dir, bool listing);
// Closes the workfile; a named one is deleted when remove is set.
void close_workfile(Run& run, bool remove);

// Creates the output nas_name (under its new name), takes it for this run
// and opens it into nas_handle; a name that leads to a file of the run (clash)
// is refused. Returns false after the lines of the failure.
bool open_output(Run& run, bool clash);
// The file that the drawing is written into: a regular output (or none
// yet) is written under a new name and renamed into place by close_output;
// a device or a pipe of the name is written as it is.
const std::string& output_file_name(const Run& run);
// Closes an output that is not to be finished: a new file is removed, the
// old one of the name stays.
void drop_output(Run& run);
// Closes the output, renamed into place, which lets other runs take it; a
// failed close or rename ends the run.
void close_output(Run& run);

// The files as a new run finds them. A run that ended at a failure leaves
// its files open: an unfinished output is removed, what still waits for the
// workfile goes out (as at the end of the process), and the workfile is
// closed; the maps and the index are closed and so removed, the workfile's
// buffer released.
void run_files_reset(Run& run);

}  // namespace kelt
