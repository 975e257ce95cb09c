// The state of a generation: the parts of the run it draws for, the text
// drawing's canvas and the characters it keeps aside, the column stack, the
// placement of text, the functions chosen with -f and -l, the picture, and
// the writers the drawing steps go to. The generation's routines take it as
// their first parameter.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/run.h"
#include "generate/box_entry.h"
#include "generate/layout_rules.h"
#include "generate/line_breaker.h"
#include "workfile/function_index.h"
#include "workfile/write_behind.h"

namespace kelt {

struct Drawing;
struct SynNode;
struct CellStore;
class SvgWriter;

// Each freed by the module that knows it.
struct CellStoreFree {
  void operator()(CellStore* store) const;
};
struct SvgWriterFree {
  void operator()(SvgWriter* writer) const;
};
struct Measure;
struct MeasureFree {
  void operator()(Measure* measure) const;
};

// The text drawing: lines of line_len bytes written by position, each built
// in work_line from a copy of frame_line, which keeps the vertical lines
// that are open.
struct Canvas {
  // The drawing's lines wait in loads of this many bytes; the columns drawn
  // side by side rewrite recent lines in memory.
  static constexpr int64_t kLineCache = 1024 * 1024;

  explicit Canvas(Console& con) : lines(con, line_cache, kLineCache) {}
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas();  // frees the line buffers

  char line_cache[kLineCache];  // left as it is: a run touches only the pages it uses
  WriteBehind lines;
  int64_t bound = 0;  // the size the output may reach
  char* work_line = nullptr;
  char* frame_line = nullptr;
  int64_t line_len = 0;
  int64_t out_line = 0;    // the line drawn last
  int64_t file_lines = 0;  // the lines the output holds
  int64_t out_base = 0;    // the bytes of control strings in front of the lines
  // the segment of work_line that may change: from seg_col (seg_start) to
  // before seg_end
  int64_t seg_col = 0;
  char* seg_start = nullptr;
  char* seg_end = nullptr;
  // the control string put next, at ctl_pos
  const char* ctl_put = nullptr;
  int64_t ctl_pos = 0;
  // the column of the last character put on the line being drawn: the
  // zero-width characters behind it stand on it
  int64_t last_col = -1;
  int64_t case_col = 0;  // where the case header being drawn goes on
  // false: the lines are laid out, for the picture's geometry, but neither
  // written nor their characters kept aside
  bool written = true;
};

// The open boxes, innermost at top; entries come in pools of kBoxPoolSize.
struct ColumnStack {
  ColumnStack() = default;
  ColumnStack(const ColumnStack&) = delete;
  ColumnStack& operator=(const ColumnStack&) = delete;
  ~ColumnStack();  // entries left open (a run that ended early) release their pools

  BoxEntry root;  // the outermost box, laid out by the set-up
  BoxEntry* top = nullptr;
  BoxEntry* limit = nullptr;  // the last slot of the pool of top
};

// A text being placed into a box. Only the state of the current line is
// kept between two pieces, so a text of any length takes the same memory.
struct Flow {
  BoxEntry* box = nullptr;
  int64_t used = 0;         // columns of the current line taken, its leading blank included
  bool lead = false;        // the current line begins with a blank
  bool pad = false;         // and one more, so that a page split does not cut a wide character
  bool drawn = false;       // part of the current line is drawn; more goes on behind it
  bool skipping = false;    // behind a cut the blanks are passed over
  bool first_only = false;  // beside a label: the text ends with its first line
  bool label_line = false;  // that first line goes onto the label's line
  bool done = false;        // first_only, and the first line has ended
  LiteralState literal;     // whole words: the literal open where the line goes on
};

struct Placement {
  Flow flow;
  const SynNode* label_node = nullptr;  // whose text is the label put next
  // of the if or switch box opened last: the columns its parts share, and
  // the weight they share them by
  int64_t split_room = 0;
  int64_t split_weight = 0;
};

// A name given with -f.
struct ChosenName {
  std::string name;
  bool found = false;
  bool unclosed = false;  // only functions whose structure did not close have it
};

// The functions drawn or listed: those chosen with -f, the list of -l, or
// the one function of a site's picture.
struct FunctionChoice {
  std::vector<ChosenName> chosen;
  bool listing = false;
  bool one = false;    // one function, given by its entry, not by its name
  int64_t widest = 0;  // of the chosen functions
  // the chosen function that the generation is at or before
  bool at_valid = false;
  FunctionEntry at_entry;
  // the header's text, from the records it stands in, is being placed
  bool header_open = false;
};

struct Generation {
  // provided, so that the canvas's cache is not cleared
  explicit Generation(Run& run);
  Generation(const Generation&) = delete;
  Generation& operator=(const Generation&) = delete;

  Run& run;  // the parts of the source's run that is drawn
  Canvas canvas;
  std::unique_ptr<CellStore, CellStoreFree> cells;  // made by the first drawing
  ColumnStack stack;
  Placement place;
  FunctionChoice fn;
  std::unique_ptr<SvgWriter, SvgWriterFree> picture;  // made by the first picture
  Layout layout = Layout::kPage;  // the pass being run
  std::unique_ptr<Measure, MeasureFree> measure;  // made by the first reading layout
  // The writers of this drawing: the text canvas, then the picture when -g
  // asked for one.
  std::array<const Drawing*, 2> writers;
};

}  // namespace kelt
