#include "base/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelt {

Settings settings = {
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

}  // namespace kelt
