// The source lines that a drawn text comes from, for the site's pictures:
// only while the analysis kept a line map (workfile/line_map.h).
#pragma once

#include <cstdint>
#include <string>

#include "files/run.h"

namespace kelt {

// The workfile offset of the n characters at text, placed from the current
// record, or -1 for text that is not in the record's payload.
int64_t record_offset(const Run& run, const char* text, int64_t n);

// The lines of the first and the last of n characters of text.
struct SourceSpan {
  int64_t first = 0;
  int64_t last = 0;
};

// For the n characters at text, placed from the current record: the lines
// they stand on; none (0) without a line map, or for text that is not in
// the record's payload.
SourceSpan source_span(Run& run, const char* text, int64_t n);

// The attributes data-line and data-end of a span, appended to out; nothing
// for a span without lines.
void put_source_lines(std::string& out, const SourceSpan& s);

// The line that the current record's payload begins on, or 0 without a
// line map.
int64_t record_source_line(Run& run);

}  // namespace kelt
