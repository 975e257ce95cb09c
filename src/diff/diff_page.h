// The comparison page of a source (NEW.diff.html): the functions added,
// removed, changed and unchanged, and for every changed one its pictures
// before and after side by side, each box marked by what happened to it and
// linked to its lines in the source listed beside the pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diff/compare.h"
#include "diff/source_lines.h"
#include "site/page_file.h"

namespace kelt {

// One side of the comparison as the page names it.
struct PageSide {
  std::string path;   // the file its listing is read from
  std::string shown;  // its name on the page
  std::string state;  // how its drawing ended
};

// A function of one side, as the page shows it.
struct DiffFunction {
  std::string name;
  int64_t line = 0;
  int64_t end_line = 0;
  std::string svg;  // the picture, empty for a function without one
  BoxTree tree;
};

class DiffPage {
 public:
  DiffPage(const PageSide& before, const PageSide& after)
      : before_(before), after_(after), before_lines_(before.path), after_lines_(after.path) {}
  // false, with errno set, when the page cannot be created
  bool open(const SiteState& guard, const std::string& name);
  // The page's head: the sources' names and states, the totals, the legend.
  void head(const std::string& name, const std::string& totals);
  // A list of functions: each name, linked to its section where it has one,
  // with what happened to it.
  struct Entry {
    std::string name;
    std::string what;
    int64_t section = -1;
  };
  void list(const char* title, const std::vector<Entry>& entries);
  // The section of a changed function, number n on the page.
  void changed(int64_t n, const DiffFunction& before, const DiffFunction& after,
               const Comparison& c, const std::string& what);
  // false, with errno set, when the page cannot be written whole
  bool close();

 private:
  void side(const char* label, const std::string& prefix, SourceLines& lines,
            const DiffFunction& f, const std::vector<Mark>& marks);

  PageSide before_;
  PageSide after_;
  SourceLines before_lines_;
  SourceLines after_lines_;
  PageFile file_;
};

// The text of a function's counts: "2 boxes added, 1 changed".
std::string counts_text(const BoxCounts& counts);

}  // namespace kelt
