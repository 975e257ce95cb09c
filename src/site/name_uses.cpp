/*
 * Sorts the words of a token stream into the names a function uses, the names it declares and the
 * names outside functions, with one token of lookahead instead of a parser. take() lets each token
 * settle the word waiting before it, then word() or punct() notes in prev_ what the token means
 * for the next one. Uses and locals are kept apart until end_function() writes their difference,
 * so a declaration hides its name in the whole function, wherever it stands.
 */
#include "site/name_uses.h"

#include <array>

namespace kelt {
namespace {

// Keywords that a declarator may follow; the rest (return, sizeof, case ...)
// begin no declaration.
constexpr std::array<std::string_view, 17> kTypeKeywords = {
    "_Atomic", "_Bool",    "auto",   "bool",     "char",   "const",  "double", "float", "int",
    "long",    "register", "restrict", "short", "signed", "static", "unsigned", "void"};

// Keywords behind which a word names no function: a tag, a label.
constexpr std::array<std::string_view, 4> kNamingKeywords = {"enum", "goto", "struct", "union"};

template <size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view w) {
  for (std::string_view k : list) {
    if (k == w) return true;
  }
  return false;
}

// An opening parenthesis is not among them, so f in `int f(` does not become a local.
bool declarator_end(std::string_view next) {
  return next == "=" || next == ";" || next == "," || next == "[" || next == ")";
}

void put_names(std::string& out, const std::set<std::string>& names,
               const std::set<std::string>& except) {
  bool first = true;
  for (const std::string& n : names) {
    if (except.count(n) != 0) continue;
    if (!first) out += ' ';
    out += n;
    first = false;
  }
  out += '\n';
}

}  // namespace

void NameUses::reset() {
  body_ = false;
  depth_ = 0;
  decl_depth_ = -1;
  prev_ = Prev::kStart;
  pending_.clear();
  uses_.clear();
  locals_.clear();
}

void NameUses::begin_function() {
  // Comes before in_function_ is set, so a word still waiting from outside goes to outside_;
  // reset() would drop it.
  settle("");
  reset();
  in_function_ = true;
}

void NameUses::end_function() {
  settle("");
  put_names(text_, uses_, locals_);
  reset();
  in_function_ = false;
}

std::string NameUses::text() {
  settle("");
  std::string out = text_;
  put_names(out, outside_, {});
  return out;
}

// The waiting word, now that the token behind it is known: a declarator,
// a label or a name used.
void NameUses::settle(std::string_view next) {
  if (pending_.empty()) return;
  if (pending_decl_ && declarator_end(next)) {
    if (in_function_) locals_.insert(pending_);
    // Lets a comma continue the declaration: in `int x = f(a, b), y;` x sets depth 0, so b at
    // depth 1 is a use and y at depth 0 a local.
    decl_depth_ = depth_;
  } else if (!(pending_label_ && next == ":")) {
    if (!in_function_) outside_.insert(pending_);
    else if (body_) uses_.insert(pending_);
  }
  pending_.clear();
}

void NameUses::word(std::string_view w) {
  if (w[0] >= '0' && w[0] <= '9') {
    prev_ = Prev::kOther;
    return;
  }
  if (is_keyword(w)) {
    prev_ = one_of(kTypeKeywords, w) ? Prev::kType
            : one_of(kNamingKeywords, w) ? Prev::kSkipNext
                                         : Prev::kKeyword;
    return;
  }
  if (prev_ != Prev::kSkipNext) {
    pending_ = w;
    pending_decl_ = prev_ == Prev::kType || prev_ == Prev::kWord ||
                    (prev_ == Prev::kStar && star_after_type_) ||
                    (prev_ == Prev::kComma && decl_depth_ == depth_);
    // Only a word that starts a statement can be a label: X in `case X:` and b in `a ? b : c` stay
    // uses.
    pending_label_ = prev_ == Prev::kStart;
  }
  // a word may be a type's name: what follows may declare
  prev_ = Prev::kWord;
}

void NameUses::punct(std::string_view p) {
  Prev next = Prev::kOther;
  switch (p[0]) {
    case '(':
      ++depth_;
      next = Prev::kOpen;
      break;
    case ')':
      // settle() ran before this, so the last parameter in `(int a)` has set decl_depth_ to 1; the
      // depth now falls to 0 and ends that declaration.
      if (--depth_ < decl_depth_) decl_depth_ = -1;
      break;
    case '{':
      body_ = true;
      [[fallthrough]];
    case '}':
    case ';':
      decl_depth_ = -1;
      next = Prev::kStart;
      break;
    case ',':
      next = Prev::kComma;
      break;
    case '*':
      // The first star of a run decides: in `int **p;` the second must not clear the flag, or p
      // would count as a use.
      if (prev_ != Prev::kStar)
        star_after_type_ = prev_ == Prev::kType || prev_ == Prev::kWord || prev_ == Prev::kOpen;
      next = Prev::kStar;
      break;
    case '.':
      next = Prev::kSkipNext;
      break;
    default:
      if (p == "->") next = Prev::kSkipNext;
  }
  prev_ = next;
}

void NameUses::take(const std::vector<Token>& tokens) {
  for (const Token& t : tokens) {
    if (t.kind == Tok::kSpace || t.kind == Tok::kComment || t.kind == Tok::kDirective) continue;
    settle(t.text);
    if (t.kind == Tok::kWord) word(t.text);
    else if (t.kind == Tok::kPunct) punct(t.text);
    else prev_ = Prev::kOther;
  }
}

}  // namespace kelt
