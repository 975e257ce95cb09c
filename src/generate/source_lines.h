// The source lines that a drawn text comes from, for the site's pictures:
// only while the analysis kept a line map (workfile/line_map.h).
#pragma once

#include <cstdint>
#include <string>

namespace kelt {

// For the n characters at text, placed from the current record: the
// attributes data-line (the line of the first) and data-end (of the last),
// appended to out; nothing without a line map, or for text that is not in
// the record's payload. Returns the last line, or 0 when nothing was put.
int64_t put_source_lines(std::string& out, const char* text, int64_t n);

// The line that the current record's payload begins on, or 0 without a
// line map.
int64_t record_source_line();

}  // namespace kelt
