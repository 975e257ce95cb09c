// The sources of one command: the PATHs in the order given, a directory
// standing for the C files below it, each with the base of its outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelt {

inline constexpr size_t kNoSource = static_cast<size_t>(-1);

struct Source {
  std::string path;  // as given, or as found below a directory that was given
  std::string base;  // output_base(path): the derived names are base + extension
  // a directory that could not be read: the failed call and its errno; no run
  const char* dir_call = nullptr;
  int dir_error = 0;
  // a directory that was given with no C source below it: no run
  bool empty_dir = false;
  // an earlier source whose outputs have the same names: this one is not run
  size_t same_base_as = kNoSource;
  // a source given that is not a regular file (a device, a pipe), where the
  // list takes none: no run
  bool not_regular = false;
  // with -o, a base that another source of the list has: base is then
  // output_whole(path)
  bool whole_name = false;

  // No run draws this source: the list says why.
  bool not_run() const {
    return dir_call != nullptr || empty_dir || same_base_as != kNoSource || not_regular;
  }
};

// Whether a list takes sources that are not regular files: a run reads
// each source once, but a site reads it to know whether it changed.
enum class Streams { kTaken, kRefused };

// Every PATH in turn: a directory (or a link to one, when given) stands for
// the regular files below it whose names end in ".c", in byte order of
// their paths, links to directories below it not followed, or, when there
// is none, for a source marked empty_dir; anything else stands for itself.
// With -o, sources of different paths whose bases are one take their whole
// names; a source whose names an earlier one has is marked, and so is a
// source given that is not a regular file when streams are refused.
//
// The list is made in a child process and read from a file mapped into
// memory, shared: a parent that forks a child per source then copies
// nothing of it, nor of what the walk allocated.
class SourceList {
 public:
  // The sources of paths, named under the output directory output_dir (-o;
  // empty: beside them); ok() is false, with errno set, when the list could
  // not be made.
  SourceList(const std::string& output_dir, const std::vector<std::string>& paths,
             Streams streams = Streams::kTaken);
  // These sources as they are, made in this process (a part of a list).
  SourceList(const std::string& output_dir, const std::vector<Source>& sources);
  ~SourceList();
  SourceList(const SourceList&) = delete;
  SourceList& operator=(const SourceList&) = delete;

  bool ok() const { return data_ != nullptr; }
  // The system call that failed when not ok().
  const char* failed_call() const { return failed_call_; }
  size_t size() const { return count_; }
  Source operator[](size_t i) const;

 private:
  bool map_file(int fd);
  std::string output_dir_;
  const char* data_ = nullptr;
  size_t bytes_ = 0;
  size_t count_ = 0;
  const char* failed_call_ = nullptr;
};

// The same list, made in this process.
std::vector<Source> list_sources(const std::string& output_dir,
                                 const std::vector<std::string>& paths,
                                 Streams streams = Streams::kTaken);

}  // namespace kelt
