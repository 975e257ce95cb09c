// The reading of source lines for the site: the tokens' kinds, carried from
// line to line and from piece to piece, and the names a function uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/name_uses.h"
#include "site/source_tokens.h"

namespace kelt {
namespace {

// The kinds of the tokens of lines read with -m, as letters: c comment,
// s literal, p preprocessor line, w word, . punctuation; blanks left out;
// "|" between lines.
std::string kinds(const std::vector<std::string>& lines, bool modern = true) {
  TokenState st;
  st.modern = modern;
  std::vector<Token> tokens;
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty()) out += '|';
    read_tokens(st, line, true, tokens);
    for (const Token& t : tokens) {
      const char kLetter[] = {' ', 'c', 's', 'p', 'w', '.'};
      if (t.kind != Tok::kSpace) out += kLetter[static_cast<int>(t.kind)];
    }
  }
  return out;
}

struct KindCase {
  std::vector<std::string> lines;
  bool modern;
  const char* kinds;
};

const KindCase kKinds[] = {
    {{"a = b; /* c */ d"}, true, "w.w.cw"},
    // a block comment runs on over lines; a line comment ends with its line
    {{"x /* one", "two */ y // z", "w"}, true, "wc|cwc|w"},
    // without -m, // and # are code
    {{"#if a // b"}, false, ".ww..w"},
    // an escaped quote stays in its literal; a char literal
    {{"f(\"a\\\"b\", 'c');"}, true, "w.s.s.."},
    // every token of a preprocessor line is the line's, but its comment, and
    // so are those of the line a backslash joins to it
    {{"#define A(x) \\", "  (x) /* c */", "int y;"}, true, "ppppppp|pppc|ww."},
    // a literal ends with its line unless a backslash continues it
    {{"#error don't", "x"}, true, "pppp|w"},
    {{"s = \"a\\", "b\";"}, true, "w.s|s."},
    {{"p->q"}, true, "w.w"},
};

TEST(SourceTokens, KindsAcrossLines) {
  for (const KindCase& c : kKinds) EXPECT_EQ(kinds(c.lines, c.modern), c.kinds) << c.lines[0];
}

TEST(SourceTokens, ACommentRunsOnOverAPieceBoundary) {
  TokenState st;
  st.modern = true;
  std::vector<Token> tokens;
  read_tokens(st, "x // a", false, tokens);
  read_tokens(st, "b = c", true, tokens);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].kind, Tok::kComment);
  read_tokens(st, "d", true, tokens);
  EXPECT_EQ(tokens[0].kind, Tok::kWord);
}

// The names of one function whose lines are given, as NameUses::text has
// them (the line of the names outside follows).
std::string names_of(const std::vector<std::string>& lines) {
  TokenState st;
  st.modern = true;
  std::vector<Token> tokens;
  NameUses uses;
  uses.begin_function();
  for (const std::string& line : lines) {
    read_tokens(st, line, true, tokens);
    uses.take(tokens);
  }
  uses.end_function();
  std::string text = uses.text();
  return text.substr(0, text.find('\n'));
}

struct NamesCase {
  std::vector<std::string> lines;
  const char* names;
};

const NamesCase kNames[] = {
    // parameters, locals in a list, a pointer, an array, a function pointer
    {{"int f(int a, char *b)", "{", "  int c = g(a), d;", "  long e[4], (*fp)(int);",
      "  return h(b, c, d, e, fp);", "}"},
     "g h"},
    // members, tags, labels, goto; a keyword is no name
    {{"void f(void)", "{", "  struct open *p = s.open;", "  p->close(x);", "out:",
      "  if (y) goto out;", "  return sizeof(z);", "}"},
     "s x y z"},
    // a name used before it is declared is still a local of the function
    {{"int f(void)", "{", "  g(dup);", "  { int dup = 1; }", "}"}, "g"},
    // the header names nothing: the function's own name, its macro
    {{"static int __init f(void)", "{", "  return f() + k;", "}"}, "f k"},
    // a value passed on, behind = and in a ternary, is named
    {{"void f(int a)", "{", "  cb = a ? on : off;", "  *slot = handler;", "}"},
     "cb handler off on slot"},
    // comments, literals and preprocessor lines name nothing
    {{"void f(void)", "{", "#ifdef X", "  /* g() */ h(\"i\");", "#endif", "}"}, "h"},
};

TEST(NameUses, AFunctionsNamesAreWhatItsTextUses) {
  for (const NamesCase& c : kNames) EXPECT_EQ(names_of(c.lines), c.names) << c.lines[0];
}

}  // namespace
}  // namespace kelt
