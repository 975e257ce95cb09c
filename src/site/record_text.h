// The text of a manifest's fields: every byte that could end a record or a
// field (a line end or any control byte, DEL, '%', and in a word a blank)
// is written as '%' and two hex digits, so that no name, console line or
// option value can add a record or change another.
#pragma once

#include <string>
#include <string_view>

namespace kelt {

enum class Field { kWord, kText };  // a word ends at a blank, a text at the line end

void put_field(std::string& out, std::string_view bytes, Field kind);
// The bytes of a field; false for a '%' without two hex digits behind it.
bool read_field(std::string_view field, std::string& bytes);

}  // namespace kelt
