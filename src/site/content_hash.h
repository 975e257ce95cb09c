// The hash of a source's content, which tells a later run of the site
// whether the source changed.
#pragma once

#include <cstdint>

namespace kelt {

// The hash of the bytes of the file open at fd, read from where it stands to
// its end; false when it cannot be read.
bool hash_content(int fd, uint64_t& hash);

}  // namespace kelt
