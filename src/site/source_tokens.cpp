#include "site/source_tokens.h"

#include <algorithm>
#include <array>

namespace kelt {
namespace {

// ORDER ALPHABET: searched by bisection.
constexpr std::array<std::string_view, 44> kKeywords = {
    "_Alignas", "_Alignof", "_Atomic",  "_Bool",     "_Complex",  "_Generic", "_Noreturn",
    "_Static_assert", "_Thread_local", "auto",    "bool",      "break",    "case",
    "char",     "const",    "continue", "default",   "do",        "double",   "else",
    "enum",     "extern",   "float",    "for",       "goto",      "if",       "inline",
    "int",      "long",     "register", "restrict",  "return",    "short",    "signed",
    "sizeof",   "static",   "struct",   "switch",    "typedef",   "union",    "unsigned",
    "void",     "volatile", "while"};

bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// The end of a literal begun before from, or the piece's end when it runs on.
size_t literal_end(std::string_view p, size_t from, char quote, bool& closed) {
  for (size_t j = from; j < p.size(); ++j) {
    if (p[j] == '\\') ++j;
    else if (p[j] == quote) {
      closed = true;
      return j + 1;
    }
  }
  closed = false;
  return p.size();
}

class Reader {
 public:
  Reader(TokenState& st, std::string_view p, std::vector<Token>& out) : st_(st), p_(p), out_(out) {}

  void run() {
    while (at_ < p_.size()) {
      if (st_.comment) block_comment(at_);
      else if (st_.literal != 0) literal(at_, st_.literal);
      else token();
    }
  }

 private:
  void emit(Tok kind, size_t from, size_t to) {
    // inside a preprocessor line all but comments and blanks is the line's
    if (st_.directive && kind != Tok::kComment && kind != Tok::kSpace) kind = Tok::kDirective;
    out_.push_back({kind, p_.substr(from, to - from)});
    at_ = to;
  }

  void block_comment(size_t from) {
    size_t close = p_.find("*/", at_);
    st_.comment = close == std::string_view::npos;
    emit(Tok::kComment, from, st_.comment ? p_.size() : close + 2);
  }

  // A literal from at_ on, its text scanned from scan (behind its quote).
  void literal(size_t scan, char quote) {
    bool closed = false;
    size_t end = literal_end(p_, scan, quote, closed);
    st_.literal = closed ? 0 : quote;
    emit(Tok::kLiteral, at_, end);
  }

  void token() {
    char c = p_[at_];
    char next = at_ + 1 < p_.size() ? p_[at_ + 1] : '\0';
    if (blank(c)) {
      size_t end = at_;
      while (end < p_.size() && blank(p_[end])) ++end;
      return emit(Tok::kSpace, at_, end);
    }
    if (st_.line_start && st_.modern && c == '#') st_.directive = true;
    st_.line_start = false;
    if (c == '/' && next == '*') {
      st_.comment = true;
      size_t from = at_;
      at_ += 2;
      return block_comment(from);
    }
    if (c == '/' && next == '/' && st_.modern) return emit(Tok::kComment, at_, p_.size());
    if (c == '"' || c == '\'') return literal(at_ + 1, c);
    if (word_char(c)) {
      size_t end = at_;
      while (end < p_.size() && word_char(p_[end])) ++end;
      return emit(Tok::kWord, at_, end);
    }
    emit(Tok::kPunct, at_, at_ + (c == '-' && next == '>' ? 2 : 1));
  }

  TokenState& st_;
  std::string_view p_;
  std::vector<Token>& out_;
  size_t at_ = 0;
};

}  // namespace

void read_tokens(TokenState& st, std::string_view piece, bool line_ends, std::vector<Token>& out) {
  out.clear();
  // a // comment that a piece boundary cut runs on to the line's end
  if (st.line_comment) out.push_back({Tok::kComment, piece});
  else Reader(st, piece, out).run();
  if (!line_ends) {
    st.line_comment = st.line_comment || (!out.empty() && out.back().kind == Tok::kComment &&
                                          !st.comment && out.back().text.substr(0, 2) == "//");
    return;
  }
  bool joined = !piece.empty() && piece.back() == '\\';
  // as C's preprocessor reads them, a literal ends with its line unless a
  // backslash joins the next one
  if (!joined) st.literal = 0;
  st.directive = st.directive && joined;
  st.line_comment = false;
  st.line_start = true;
}

bool is_keyword(std::string_view word) {
  return std::binary_search(kKeywords.begin(), kKeywords.end(), word);
}

}  // namespace kelt
