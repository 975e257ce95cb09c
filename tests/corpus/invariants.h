// The invariants that every run of kelt holds, whatever its source: the exit
// code and its console lines, the form of the drawing, and the files left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelt::test {

// What a run was given and what it left behind.
struct RunFacts {
  // given
  std::string nas_name = "src.nas";  // the output name the run derives
  std::string wrk_name = "src.wrk";
  std::string svg_name = "src.svg";
  int page_width = 162;
  bool controls = true;  // false with -x
  bool quiet = false;    // -v
  bool trace = false;    // -t, -tf, -ts
  bool keep_workfile = false;  // -w
  bool picture = false;        // -g
  bool list = false;           // -l
  std::vector<std::string> functions;  // the names given with -f
  std::string source;
  int64_t listed_pages = 0;  // with -f, when known: the pages that -l gave the widest of them
  // left behind
  std::string console;
  int exit_code = -1;
  bool output_exists = false;
  std::string output;
  // with -g: the picture
  bool picture_exists = false;
  std::string picture_bytes;
  // files other than the source, the output and, with -g, the picture
  std::vector<std::string> other_files;
  // the work file that -w kept, when there is one
  std::string workfile;
};

// A line of the list of -l: name, line, width and pages (both -1 for a
// function whose structure did not close); false for any other line.
bool parse_list_line(const std::string& line, std::string& name, int64_t& width, int64_t& pages);

// Every invariant the run breaks, one line each; empty when all hold.
std::vector<std::string> check_run(const RunFacts& facts);

// The lines of a drawing as the generation wrote it, each with its CR LF;
// from a split output the pages are joined back into whole lines. Empty,
// with a reason in why, when the output has neither form.
std::vector<std::string> drawing_lines(const RunFacts& facts, int64_t pages, std::string& why);

}  // namespace kelt::test
