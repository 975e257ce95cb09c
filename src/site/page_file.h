// A file of the site, written through a buffer to a temporary name beside
// it and renamed into place when it is complete, so that a run that stops
// half-way never leaves half a page under the page's name. A file whose
// bytes are those it already holds is not written at all: what is written
// is compared with the file of the name as it goes, and only at the first
// byte that differs is the new file made (with the bytes that matched).
#pragma once

#include <cstdint>
#include <string>

#include "files/new_file.h"
#include "site/site_state.h"

namespace kelt {

class PageFile {
 public:
  PageFile() = default;
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;
  ~PageFile();

  // false, with errno set, when the file would be one of the site's sources
  bool open(const SiteState& st, const std::string& path);
  // The text to write goes here; it is written out as it grows.
  std::string& out() { return buf_; }
  void spill();
  // Writes the rest and renames the file, unless it held these bytes
  // already; false, with errno set, on failure.
  bool close();

 private:
  bool write_buffer();
  // Whether buf_ is what the old file holds next.
  bool old_holds_buffer();
  // The new file, with the bytes of the old one that matched; false, with
  // errno set, on failure.
  bool start_new();
  void close_old();

  std::string path_;
  int old_ = -1;         // the file of the name, while it matches
  int64_t matched_ = 0;  // the bytes of it that matched
  NewFile file_;
  std::string buf_;
  bool failed_ = false;
};

// Writes bytes as the whole file at path, the same way: only when they are
// not what it holds.
bool write_if_changed(const SiteState& st, const std::string& path, const std::string& bytes);
// Writes bytes as a new file at path in a private directory of the run,
// where no other file of the name can be; false, with errno set, on failure.
bool write_private_file(const std::string& path, const std::string& bytes);

}  // namespace kelt
