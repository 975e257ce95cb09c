#include "base/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/options.h"

namespace kelt {

namespace {

// The settings as every run starts with them, before the command line.
constexpr Settings kStartSettings = {
    .name_table = {".nas", ".pro", ".wrk", ".tmp", "-T", "-F", "| \r\n", "F", ".svg", " ", " ", " ",
                   " ", " ", " ", " "},
    .margin_left = 2,
    .text_indent = 2,
    .cont_indent = 4,
    .indent_step = 3,
    .block_size = 8,
    .empty_size = 4,
    .true_label_width = 2,
    .false_label_width = 2,
    .margin_right = 4,
    .text_gap = 1,
    .ch_horiz = '-',
    .ch_vert = '|',
    .ch_joint = '+',
    .colon = ':',
    .form_opts = 3,
    .ctl_table = {"\x0f", "\x12", "\x0c", " ", " ", " ", " ", " ", " ", " ", " ", " "},
    .page_width = 162,
    .whence_start = SEEK_SET,
    .whence_end = SEEK_END,
    .wrk_access = O_RDWR | O_CREAT | O_TRUNC,
    .nas_access = O_WRONLY,
    .create_mode = S_IRUSR | S_IWUSR,
    .nas_mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH,
};

}  // namespace

// -b, -e, -p set their values; -x drops the start and end controls.
Settings settings_for(const Options& opt) {
  Settings s = kStartSettings;
  if (opt.block_size) s.block_size = *opt.block_size;
  if (opt.empty_size) s.empty_size = *opt.empty_size;
  if (opt.page_width) s.page_width = *opt.page_width;
  if (opt.no_controls) {
    s.ctl_table[kCtlStart] = "";
    s.ctl_table[kCtlEnd] = "";
  }
  return s;
}

}  // namespace kelt
