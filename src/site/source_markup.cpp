#include "site/source_markup.h"

#include "site/html.h"

namespace kelt {
namespace {

// The class of a token's span, or 0 for plain text.
char class_of(const Token& t) {
  switch (t.kind) {
    case Tok::kComment:
      return 'c';
    case Tok::kLiteral:
      return 's';
    case Tok::kDirective:
      return 'p';
    case Tok::kWord:
      return is_keyword(t.text) ? 'k' : 0;
    default:
      return 0;
  }
}

// One span per run of a kind: blanks between two tokens of a kind stay in
// its span.
class Spans {
 public:
  explicit Spans(std::string& out) : out_(out) {}
  ~Spans() { close(); }
  void add(const Token& t) {
    if (t.kind == Tok::kSpace) {
      if (open_ != 0) held_ = t.text;
      else put_html(out_, t.text);
      return;
    }
    char c = class_of(t);
    if (c != open_) {
      close();
      if (c != 0) {
        out_ += "<i class=\"";
        out_ += c;
        out_ += "\">";
      }
      open_ = c;
    } else if (!held_.empty()) {
      put_html(out_, held_);
    }
    held_ = {};
    put_html(out_, t.text);
  }

 private:
  void close() {
    if (open_ != 0) out_ += "</i>";
    open_ = 0;
    put_html(out_, held_);
    held_ = {};
  }
  std::string& out_;
  char open_ = 0;
  std::string_view held_;
};

}  // namespace

void SourceMarkup::put(std::string& out, std::string_view piece, bool line_ends) {
  read_tokens(state_, piece, line_ends, tokens_);
  uses_.take(tokens_);
  Spans spans(out);
  for (const Token& t : tokens_) spans.add(t);
}

}  // namespace kelt
