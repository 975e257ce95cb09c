// The line reader: brings the next source line into line_buf.
#pragma once

namespace kelt {

struct Analysis;

// Forgets what was read ahead of an earlier source: called before the first
// line of src_file is read.
void src_reader_start(Analysis& a);
void src_read_line(Analysis& a);

}  // namespace kelt
