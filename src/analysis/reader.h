// The line reader: brings the next source line into line_buf.
#pragma once

namespace kelt {

void src_read_line();

}  // namespace kelt
