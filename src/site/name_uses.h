// The names a function's lines use, as a careful reader of the function's
// own text tells them: a word of code that is no keyword, no member (behind
// `.` or `->`), no tag (behind struct, union or enum), no label, and not
// declared in the function as a parameter or a local (a word behind a type
// or a `*` and before `=`, `;`, `,`, `[` or `)`, or behind a `,` of such a
// declaration); comments, literals and preprocessor lines name nothing.
// A function holds its names until its end, as many as its own text has.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "site/source_tokens.h"

namespace kelt {

class NameUses {
 public:
  // The tokens from now on are a function's, its header first.
  void begin_function();
  // The function's names join the text.
  void end_function();
  void take(const std::vector<Token>& tokens);
  // One line per function, its names sorted and between blanks, then the
  // line of the names outside the functions.
  std::string text();

 private:
  enum class Prev : uint8_t {
    kStart,
    kType,
    kWord,
    kKeyword,
    kSkipNext,
    kStar,
    kOpen,
    kComma,
    kOther
  };
  void word(std::string_view w);
  void punct(std::string_view p);
  void settle(std::string_view next);
  void reset();

  bool in_function_ = false;
  bool body_ = false;        // the function's first brace was read
  int64_t depth_ = 0;        // of parentheses
  int64_t decl_depth_ = -1;  // the depth of the declaration being read, or -1
  Prev prev_ = Prev::kStart;
  bool star_after_type_ = false;  // the run of stars stands behind a type or `(`
  std::string pending_;           // a word that waits for the token behind it
  bool pending_decl_ = false;
  bool pending_label_ = false;
  std::set<std::string> uses_;
  std::set<std::string> locals_;
  std::set<std::string> outside_;
  std::string text_;
};

}  // namespace kelt
