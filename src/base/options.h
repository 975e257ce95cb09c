// The command line, read once into Options and read-only afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelt {

// What the options ask for, as the last of each kind given says (every -f
// list counts).
struct Options {
  // -b, -e, -p: a number out of range leaves the settings' own
  std::optional<int16_t> block_size;
  std::optional<int16_t> empty_size;
  std::optional<int16_t> page_width;
  bool empty_absolute = false;       // -e, -ea; -er is relative
  bool keep_end_comments = false;    // -c
  bool keep_comment_blanks = false;  // -k, -kc
  bool keep_literal_blanks = false;  // -k, -ks
  bool picture = false;              // -g, -G, and -s
  bool page_picture = false;         // -G: the picture in the text drawing's columns
  bool list_only = false;            // -l
  bool modern = false;               // -m
  uint8_t trace = 0;                 // -t all bits, -tf and -ts the first
  bool quiet = false;                // -v
  bool keep_workfile = false;        // -w
  bool no_controls = false;          // -x
  bool site = false;                 // -s
  bool site_files = false;           // --site-files: the site keeps each .nas and .svg
  int jobs = 1;                      // -j
  std::string output_dir;            // -o, without the '/'s that end it
  std::vector<std::string> function_lists;  // -f, each list as given
  std::string title;                 // --title
  bool compare = false;              // -d, -d<rev>
  std::string compare_rev;           // -d<rev>: the revision; empty for two files
  std::vector<std::string> paths;
  std::vector<std::string> given;  // every option as given, for the site's manifest
};

}  // namespace kelt
