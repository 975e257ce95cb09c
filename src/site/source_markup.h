// The source lines of a page as HTML: each run of one kind (comment,
// literal, preprocessor line, keywords) in one short span, <i class="c">,
// "s", "p" or "k"; the names each function uses read on the way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "site/name_uses.h"
#include "site/source_tokens.h"

namespace kelt {

class SourceMarkup {
 public:
  explicit SourceMarkup(bool modern) { state_.modern = modern; }
  // Appends a piece of a line; line_ends tells whether it is the line's last.
  void put(std::string& out, std::string_view piece, bool line_ends);
  NameUses& uses() { return uses_; }

 private:
  TokenState state_;
  std::vector<Token> tokens_;
  NameUses uses_;
};

}  // namespace kelt
