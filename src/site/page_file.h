// A file of the site, written through a buffer to a temporary name beside
// it and renamed into place when it is complete, so that a run that stops
// half-way never leaves half a page under the page's name.
#pragma once

#include <string>

#include "files/new_file.h"
#include "site/site_state.h"

namespace kelt {

class PageFile {
 public:
  // false, with errno set, when the file cannot be created, or would be
  // one of the site's sources
  bool open(const SiteState& st, const std::string& path);
  // The text to write goes here; it is written out as it grows.
  std::string& out() { return buf_; }
  void spill();
  // Writes the rest and renames the file; false, with errno set, on failure.
  bool close();

 private:
  bool write_buffer();
  NewFile file_;
  std::string buf_;
  bool failed_ = false;
};

// Writes bytes as the whole file at path, the same way.
bool write_page_file(const SiteState& st, const std::string& path, const std::string& bytes);
// Writes bytes as a new file at path in a private directory of the run,
// where no other file of the name can be; false, with errno set, on failure.
bool write_private_file(const std::string& path, const std::string& bytes);

}  // namespace kelt
