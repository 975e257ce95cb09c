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
#include "site/template.h"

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

// A page of one source's comparison, or of many, each with its heading
// and the ids of its sections after a prefix of its own.
class DiffPage {
 public:
  // false, with errno set, when the page cannot be created
  bool open(const SiteState& guard, const std::string& name);
  // The frame's head, titled.
  void frame(const std::string& title);
  // The sides the lists and sections that follow compare; ids begins
  // the ids of their sections.
  void sides(const PageSide& before, const PageSide& after, const std::string& ids);
  // The page of one source's head: its sides' names and states, the totals,
  // the legend.
  void head(const std::string& name, const std::string& totals);
  // The pieces of the page as the asset names them, filled.
  void put(std::string_view piece, std::initializer_list<Fill> values);
  // A list of functions: each name, linked to its section where it has one,
  // with what happened to it.
  struct Entry {
    std::string name;
    std::string what;
    int64_t section = -1;
  };
  void list(const char* title, const std::vector<Entry>& entries);
  // The id of the changed function's section number n.
  std::string section_id(int64_t n) const { return ids_ + "f" + std::to_string(n); }
  // The section of a changed function, number n among those of its sides.
  void changed(int64_t n, const DiffFunction& before, const DiffFunction& after,
               const Comparison& c, const std::string& what);
  // false, with errno set, when the page cannot be written whole
  bool close();

 private:
  void side(const char* label, const std::string& prefix, SourceLines& lines,
            const DiffFunction& f, const std::vector<Mark>& marks);

  PageSide before_;
  PageSide after_;
  SourceLines before_lines_{""};
  SourceLines after_lines_{""};
  std::string ids_;
  PageFile file_;
};

// The text of a function's counts: "2 boxes added, 1 changed".
std::string counts_text(const BoxCounts& counts);

}  // namespace kelt
