// Settings: the constant tables of a run. The command line changes only
// block_size, empty_size, page_width and the start and end control strings.
#pragma once

#include <cstdint>

namespace kelt {

struct Options;

// ORDER NAMES: code reads entries by these positions.
enum NameEntry : int {
  kExtNas = 0,
  kExtWrk = 2,
  kLabelTrue = 4,
  kLabelFalse = 5,
  kLineEnd = 6,
  kLabelDefault = 7,
  kExtSvg = 8,
};
inline constexpr int kNameCount = 16;

// ORDER CONTROLS: start, end, page separator.
enum ControlEntry : int { kCtlStart = 0, kCtlEnd = 1, kCtlPage = 2 };
inline constexpr int kControlCount = 12;

struct Settings {
  const char* name_table[kNameCount];

  // column settings, signed 16-bit as the drawing rules count them
  int16_t margin_left;
  int16_t text_indent;
  int16_t cont_indent;
  int16_t indent_step;
  int16_t block_size;
  int16_t empty_size;
  int16_t true_label_width;
  int16_t false_label_width;
  int16_t margin_right;
  int16_t text_gap;

  char ch_horiz;
  char ch_vert;
  char ch_joint;
  char colon;
  uint8_t form_opts;

  const char* ctl_table[kControlCount];
  int16_t page_width;

  // file access
  int whence_start;
  int whence_end;
  int wrk_access;
  int nas_access;
  int create_mode;  // the workfile's, owner only: a file of the run
  int nas_mode;     // the drawing's and its page slices': less the umask
};

// The settings of a run: the table that every run starts with, and what the
// options change in it.
Settings settings_for(const Options& opt);

// The width of a structure in columns; wide, so that no count can wrap it.
inline int64_t width_of(const Settings& s, uint16_t n_indent, uint16_t n_block, uint16_t n_empty) {
  return int64_t{n_indent} * s.indent_step + int64_t{n_block} * s.block_size +
         int64_t{n_empty} * s.empty_size;
}
inline const char* label_true(const Settings& s) { return s.name_table[kLabelTrue]; }
inline const char* label_false(const Settings& s) { return s.name_table[kLabelFalse]; }
inline const char* label_default(const Settings& s) { return s.name_table[kLabelDefault]; }
inline const char* line_end(const Settings& s) { return s.name_table[kLineEnd]; }

}  // namespace kelt
