// The tokens of a source's lines as the site reads them for its colours and
// its links: comments, character and string literals, preprocessor lines,
// words and the rest, by the rules the analysis reads them with (with -m,
// `//` comments and `#` lines; without it, both are code).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelt {

enum class Tok : uint8_t { kSpace, kComment, kLiteral, kDirective, kWord, kPunct };

struct Token {
  Tok kind;
  std::string_view text;
};

// What runs on from one piece of a line to the next, and from line to line.
struct TokenState {
  bool modern = false;
  bool comment = false;     // inside a block comment
  bool directive = false;   // a # line, or a line a backslash joins to one
  char literal = 0;         // the quote of a literal a backslash continues
  bool line_comment = false;  // a // comment that runs on into the next piece
  bool line_start = true;   // no token yet on this line but blanks
};

// The tokens of one piece of a line into out (views of piece); line_ends
// tells whether the piece is the line's last.
void read_tokens(TokenState& st, std::string_view piece, bool line_ends, std::vector<Token>& out);

// Whether word is a keyword of C.
bool is_keyword(std::string_view word);

}  // namespace kelt
