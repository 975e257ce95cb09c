// A workfile with the texts that fill several records cut at other places:
// the drawing of a text must not depend on where the writer cut it.
#pragma once

#include <optional>
#include <string>

namespace kelt::test {

// The workfile with the boundaries between the records of each text that
// fills several moved towards its start, the records and their offsets
// otherwise as they are; none when no text fills several records or a
// boundary would split a UTF-8 character.
std::optional<std::string> resplit_texts(const std::string& workfile);

}  // namespace kelt::test
