#include "site/source_page.h"

#include <cstdio>
#include <deque>
#include <string_view>

#include "site/breadcrumb.h"
#include "site/html.h"
#include "site/page_file.h"
#include "site/picture_copy.h"
#include "site/site_changes.h"
#include "site/site_paths.h"
#include "site/source_markup.h"
#include "site/template.h"

namespace kelt {
namespace {

constexpr size_t kPiece = 64 * 1024;     // the longest piece of a line read at once
constexpr size_t kWindowLines = 64;      // lines held back to find a doc comment in
constexpr size_t kWindowLineMax = 1024;  // a longer line is never part of one

std::string_view trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// The index of the first line of the comment that ends on the last line of
// window (a block comment, or a run of // lines); window.size() when the
// last line is no comment's end.
size_t doc_start(const std::deque<std::string>& window) {
  if (window.empty()) return 0;
  std::string_view last = trim(window.back());
  size_t i = window.size() - 1;
  if (starts(last, "//")) {
    while (i > 0 && starts(trim(window[i - 1]), "//")) --i;
    return i;
  }
  if (!ends(last, "*/")) return window.size();
  for (;; --i) {
    std::string_view t = trim(window[i]);
    if (starts(t, "/*")) return i;
    if (i == 0 || (i < window.size() - 1 && t.find("*/") != std::string_view::npos))
      return window.size();
  }
}

// A doc comment's text without its comment marks.
std::string doc_text(const std::deque<std::string>& window, size_t from) {
  std::string text;
  for (size_t i = from; i < window.size(); ++i) {
    std::string_view t = trim(window[i]);
    if (starts(t, "/*")) t.remove_prefix(2);
    if (ends(t, "*/")) t.remove_suffix(2);
    while (starts(t, "/")) t.remove_prefix(1);
    while (starts(t, "*")) t.remove_prefix(1);
    t = trim(t);
    if (t.empty() && (text.empty() || i + 1 == window.size())) continue;
    if (!text.empty()) text += '\n';
    text += t;
  }
  return text;
}

class SourceReader {
 public:
  bool open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "rb");
    return file_ != nullptr;
  }
  ~SourceReader() {
    if (file_ != nullptr) std::fclose(file_);
  }
  // The next piece of a line, without its line end; ends tells whether it
  // is the line's last. false at the end of the file.
  bool piece(std::string& text, bool& line_ends) {
    text.clear();
    line_ends = true;
    if (file_ == nullptr) return false;
    int c;
    while ((c = getc_unlocked(file_)) != EOF) {
      if (c == '\n') {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return true;
      }
      text += static_cast<char>(c);
      if (text.size() == kPiece) {
        line_ends = false;
        return true;
      }
    }
    return !text.empty();
  }

 private:
  std::FILE* file_ = nullptr;
};

class PageWriter {
 public:
  PageWriter(const SiteState& st, PageFile& file, const PageInput& in)
      : st_(st), file_(file), out_(file.out()), in_(in), markup_(in.modern) {
    std::string_view line = fragment("line");
    size_t at = line.find("{{text}}");
    line_head_ = line.substr(0, at);
    line_tail_ = line.substr(at + 8);
  }

  void write() {
    const SourceRecord& r = *in_.record;
    put_page_start(out_, r.rel, root_of(r.rel), in_.site);
    head();
    xref_script();
    if (!in_.functions.empty()) contents();
    reader_.open(in_.source);
    for (const PageFunction& f : in_.functions) function(f);
    flush_window(window_.size());
    stream_to(INT64_MAX, true);
    close_between();
    put_page_end(out_);
  }

  // The names the page's functions use (NameUses::text).
  std::string uses() { return markup_.uses().text(); }

 private:
  // ---- links: the page's piece of the cross-reference, which the script
  // reads to link the names of its lines and pictures
  void xref_script() {
    std::string piece = root_of(in_.record->rel) + xref_piece_of(in_.record->page);
    put_template(out_, fragment("xref"), {{"src", html(url_path(piece))}});
  }
  // ---- end of links


  void head() {
    const SourceRecord& r = *in_.record;
    std::string leaf = leaf_of(r.rel);
    std::string dir = r.rel.substr(0, r.rel.size() - leaf.size());
    bool drawn = r.state == SourceState::kDrawn;
    std::string links;
    if (drawn && in_.drawing_links) {
      put_template(links, fragment("file-links"),
                   {{"nas", html(url_path(leaf_of(drawing_of(r.stem))))},
                    {"svg", html(url_path(leaf_of(picture_of(r.stem))))}});
    }
    // ---- the breadcrumb (site/breadcrumb.h)
    put_breadcrumb(out_, in_.site, r.rel, r.page, root_of(r.page));
    // ----
    put_template(out_, fragment("page-head"),
                 {{"dir", html(dir)},
                  {"name", html(leaf)},
                  {"class", drawn ? "kelt-status" : "kelt-failed"},
                  {"status", html(state_text(r))},
                  {"links", links}});
    if (drawn && r.at_line == 0) return;
    std::string lines;
    for (const std::string& line : r.console) {
      if (!lines.empty()) lines += '\n';
      put_html(lines, line);
    }
    put_template(out_, fragment("console"), {{"lines", lines}});
  }

  void contents() {
    out_ += fragment("contents-head");
    for (const PageFunction& pf : in_.functions) {
      const SiteFunction& f = *pf.f;
      put_template(out_, fragment("contents-row"),
                   {{"anchor", html(f.anchor)},
                    {"name", html(f.name)},
                    {"line", std::to_string(f.line)},
                    {"width", f.width >= 0 ? std::to_string(f.width) : "-"},
                    {"pages", f.width >= 0 ? std::to_string(f.pages) : "-"}});
    }
    out_ += fragment("contents-tail");
  }

  void function(const PageFunction& pf) {
    const SiteFunction& f = *pf.f;
    int64_t header = std::max(f.line, line_ + 1);
    fill_window_to(header - 1);
    size_t doc = doc_start(window_);
    flush_window(doc);
    close_between();
    markup_.uses().begin_function();
    put_template(
        out_, fragment("function-head"),
        {{"anchor", html(f.anchor)}, {"name", html(f.name)}, {"line", std::to_string(f.line)},
         {"changed", changed_mark(st_, in_.record->rel, f.name, root_of(in_.record->page))}});
    if (std::string text = doc_text(window_, 0); !text.empty())
      put_template(out_, fragment("doc"), {{"doc", html(text)}});
    if (f.width >= 0) figure(pf);
    else not_drawn(pf);
    out_ += fragment("source-open");
    for (size_t i = 0; i < window_.size(); ++i)
      whole_line(window_first() + static_cast<int64_t>(i), window_[i]);
    window_.clear();
    stream_to(std::max(pf.end_line, header), false);
    out_ += fragment("source-close");
    out_ += fragment("function-tail");
    markup_.uses().end_function();
    file_.spill();
  }

  void figure(const PageFunction& pf) {
    const SiteFunction& f = *pf.f;
    std::string_view frame = fragment("picture");
    size_t at = frame.find("{{svg}}");
    std::string name = html(f.name);
    std::string line = std::to_string(f.line);
    std::initializer_list<Fill> values = {{"name", name}, {"line", line}};
    put_template(out_, frame.substr(0, at), values);
    if (!pf.picture.empty()) picture(pf.picture, f.name + " (" + in_.record->rel + ")");
    put_template(out_, frame.substr(at + 7), values);
  }

  // In place of the picture, why there is none: the analysis' lines about
  // the function's own lines, or the branch it stands in.
  void not_drawn(const PageFunction& pf) {
    const SiteFunction& f = *pf.f;
    std::string lines;
    for (const std::string& text : in_.record->console) {
      int64_t at = message_line(text);
      if (f.width != kWidthOpen || at < f.line || at > pf.end_line) continue;
      if (!lines.empty()) lines += '\n';
      put_html(lines, text);
    }
    std::string console;
    if (!lines.empty()) put_template(console, fragment("console"), {{"lines", lines}});
    const char* why = f.width == kWidthOpen ? "its structure is not complete"
                                            : "in a branch that -m does not read";
    put_template(out_, fragment("not-drawn"), {{"why", why}, {"console", console}});
  }

  // The picture's SVG as it stands in the page, copied piece by piece and
  // made compact (site/picture_copy.h): from its root element on, with a
  // title when it has none.
  void picture(const std::string& file, const std::string& title) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return;
    std::string piece(kPiece, '\0');
    piece.resize(std::fread(piece.data(), 1, piece.size(), f));
    size_t root = piece.find("<svg");
    size_t open_end = root == std::string::npos ? root : piece.find('>', root);
    if (open_end != std::string::npos) {
      PictureCopy copy;
      std::string_view bytes = piece;
      copy.put(out_, bytes.substr(root, open_end + 1 - root));
      if (piece.compare(open_end + 1, 7, "<title>") != 0 &&
          piece.compare(open_end + 2, 7, "<title>") != 0) {
        out_ += "<title>";
        put_html(out_, "Structogram of " + title);
        out_ += "</title>";
      }
      copy.put(out_, bytes.substr(open_end + 1));
      char buf[kPiece];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        copy.put(out_, std::string_view(buf, n));
        file_.spill();
      }
    }
    std::fclose(f);
  }

  int64_t window_first() const { return line_ - static_cast<int64_t>(window_.size()) + 1; }

  // Reads lines up to line last into the window; what leaves it, and a line
  // too long for it, goes out as lines between the functions.
  void fill_window_to(int64_t last) {
    std::string text;
    bool line_ends;
    while (line_ < last && reader_.piece(text, line_ends)) {
      ++line_;
      if (line_ends && text.size() <= kWindowLineMax) {
        window_.push_back(text);
        if (window_.size() > kWindowLines) flush_window(1);
        continue;
      }
      --line_;
      flush_window(window_.size());
      ++line_;
      open_between();
      long_line(text, line_ends);
    }
  }

  // The first n lines of the window go out between the functions.
  void flush_window(size_t n) {
    if (n == 0) return;
    open_between();
    int64_t first = window_first();
    for (size_t i = 0; i < n; ++i) whole_line(first + static_cast<int64_t>(i), window_[i]);
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(n));
  }

  // Lines up to line last (or the end) straight out.
  void stream_to(int64_t last, bool between) {
    std::string text;
    bool line_ends;
    while (line_ < last && reader_.piece(text, line_ends)) {
      ++line_;
      if (between) open_between();
      long_line(text, line_ends);
    }
  }

  // A line that arrives in pieces, the first of them in text.
  void long_line(std::string& text, bool line_ends) {
    line_start(line_);
    markup_.put(out_, text, line_ends);
    while (!line_ends && reader_.piece(text, line_ends)) {
      markup_.put(out_, text, line_ends);
      file_.spill();
    }
    line_end();
  }

  void whole_line(int64_t n, const std::string& text) {
    line_start(n);
    markup_.put(out_, text, true);
    line_end();
  }

  void line_start(int64_t n) { put_template(out_, line_head_, {{"n", std::to_string(n)}}); }
  void line_end() {
    out_ += line_tail_;
    file_.spill();
  }

  void open_between() {
    if (between_) return;
    out_ += fragment("between-open");
    out_ += fragment("source-open");
    between_ = true;
  }

  void close_between() {
    if (!between_) return;
    out_ += fragment("source-close");
    out_ += fragment("between-close");
    between_ = false;
  }

  const SiteState& st_;
  PageFile& file_;
  std::string& out_;
  const PageInput& in_;
  SourceReader reader_;
  SourceMarkup markup_;
  std::string_view line_head_;
  std::string_view line_tail_;
  int64_t line_ = 0;                // the last line read
  std::deque<std::string> window_;  // the lines up to line_ not yet written
  bool between_ = false;
};

}  // namespace

void put_page_start(std::string& out, const std::string& title, const std::string& root,
                    const std::string& site) {
  put_template(out, page_before_body(),
               {{"title", html(title)}, {"root", html(url_path(root))}, {"site", html(site)}});
}

void put_page_end(std::string& out) { out += page_after_body(); }

bool write_source_page(const SiteState& st, const std::string& file, const PageInput& in,
                       std::string& uses) {
  PageFile page;
  if (!page.open(st, file)) return false;
  PageWriter writer(st, page, in);
  writer.write();
  uses = writer.uses();
  return page.close();
}

}  // namespace kelt
