// The keywords of C, which are no names: neither a control macro's nor a
// function's.
#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

namespace kelt {

// Holds one table of C's reserved words and an exact lookup over it, shared by the control macro
// search and the function scan to reject a word as a name. The lookup is linear, so entries may
// stand in any order.
inline constexpr std::string_view kCKeywords[] = {
    "alignas", "alignof", "auto", "bool", "break", "case", "char", "const", "constexpr",
    "continue", "default", "do", "double", "else", "enum", "extern", "false", "float", "for",
    "goto", "if", "inline", "int", "long", "nullptr", "register", "restrict", "return", "short",
    "signed", "sizeof", "static", "static_assert", "struct", "switch", "thread_local", "true",
    "typedef", "typeof", "typeof_unqual", "union", "unsigned", "void", "volatile", "while",
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128",
    "_Decimal32", "_Decimal64", "_Generic", "_Imaginary", "_Noreturn", "_Static_assert",
    "_Thread_local",
};

// Matches the whole word, case included: 'int' is found, 'int8' and an empty word are not. 'asm'
// is not in the table either, so the control macro search tests for it separately.
inline bool is_c_keyword(std::string_view word) {
  return std::find(std::begin(kCKeywords), std::end(kCKeywords), word) != std::end(kCKeywords);
}

}  // namespace kelt
