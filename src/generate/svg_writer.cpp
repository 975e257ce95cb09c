#include "generate/svg_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "generate/column_stack.h"
#include "generate/drawing.h"
#include "generate/source_lines.h"
#include "run/context.h"
#include "run/messages.h"
#include "run/names.h"
#include "run/same_file.h"
#include "run/settings.h"
#include "workfile/write_behind.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

// One column of the text drawing is kCell user units wide, one line kLine
// high; strokes run through the middle of the cells that the text drawing
// fills with '-', '|' and '+'.
constexpr int64_t kCell = 8;
constexpr int64_t kLine = 16;
constexpr int64_t kBaseline = 12;  // of a text line, below the line's top
constexpr int kHeightDigits = 12;  // rewritten at the end, when the height is known
constexpr size_t kBufferSize = 64 * 1024;
// label and header text held back until the diagonals of the header are drawn
constexpr size_t kHeldBackMax = 64 * 1024;

constexpr char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" xml:space=\"preserve\"";
constexpr char kStyle[] =
    "<style type=\"text/css\">"
    "line{stroke:#000;stroke-width:1.5;stroke-linecap:square}"
    // the size at which the common monospace fonts advance by one cell; the
    // blanks of a text count, as xml:space says to renderers of SVG 1.1
    "text{font-family:monospace;font-size:13.28px;fill:#000;white-space:pre}"
    "</style>\n"
    "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";

int64_t x_mid(int64_t col) { return col * kCell + kCell / 2; }
int64_t y_mid(int64_t line) { return line * kLine - kLine / 2; }
int64_t right_border() { return box_root.left + box_root.width; }

void put_int(std::string& out, int64_t v) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  out.append(digits, end);
}

void put_attr(std::string& out, const char* name, int64_t v) {
  out += ' ';
  out += name;
  out += "=\"";
  put_int(out, v);
  out += '"';
}

// The length of the UTF-8 sequence at p (at most n bytes) that XML takes as
// one character, or 0 when the bytes there are no such sequence.
int utf8_length(const unsigned char* p, int64_t n) {
  auto cont = [&](int i) { return i < n && (p[i] & 0xC0) == 0x80; };
  unsigned char c = p[0];
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3 || !cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
    if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;  // U+FFFE, U+FFFF
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
    if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90)) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

void put_escaped(std::string& out, const char* text, int64_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (int64_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c >= 0x80) {
      if (int len = utf8_length(p + i, n - i); len > 0) {
        out.append(text + i, static_cast<size_t>(len));
        i += len;
        continue;
      }
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '\t') {
      out += ' ';
    } else if (c < 0x20 || c == 0x7F) {
      out += "\xEF\xBF\xBD";
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
}

namespace {

// The SVG picture. Lines and text are written as their steps come; a
// vertical line is written when it ends, since only then its length is
// known. The text of an if or switch label waits until its header is drawn,
// so that it stands on a blank ground over the header's diagonals.
class SvgWriter {
 public:
  bool start() {
    if (named_.empty()) make_name(name_, settings.name_table[kExtSvg]);
    else name_ = named_;
    bool clash = same_file(name_, ctx.src_name) || same_file(name_, ctx.wrk_name) ||
                 same_file(name_, ctx.nas_name);
    if (clash) errno = EEXIST;
    // created like the drawing
    handle_ = clash ? -1 : ::creat(name_.c_str(), static_cast<mode_t>(ctx.nas_mode));
    if (handle_ < 0) {
      print_sys_error("creat");
      print_err(kErrPicture);
      return false;
    }
    buf_.clear();
    written_ = 0;
    bars_.clear();
    holding_ = false;
    held_.clear();
    int64_t width = (ctx.line_len - 2) * kCell;
    buf_ += kHead;
    put_attr(buf_, "width", width);
    buf_ += " height=\"";
    height_at_[0] = offset();
    buf_.append(kHeightDigits, '0');
    buf_ += "\" viewBox=\"0 0 ";
    put_int(buf_, width);
    buf_ += ' ';
    height_at_[1] = offset();
    buf_.append(kHeightDigits, '0');
    buf_ += "\">\n";
    buf_ += kStyle;
    bars_[box_root.left] = 1;
    bars_[right_border()] = 1;
    return true;
  }

  void name(const std::string& name) { named_ = name; }

  // A run that ends from inside a phase leaves no unfinished picture.
  void remove_unfinished() {
    if (handle_ < 0) return;
    ::close(handle_);
    handle_ = -1;
    ::unlink(name_.c_str());
  }

  // Ends every line still open on the last line, and writes the height.
  bool finish(int64_t last_line) {
    for (const auto& [col, first] : bars_) vertical(col, first, last_line);
    bars_.clear();
    release_held();
    buf_ += "</svg>\n";
    if (!flush()) return false;
    char height[kHeightDigits + 1];
    std::snprintf(height, sizeof height, "%0*lld", kHeightDigits,
                  static_cast<long long>(last_line * kLine));
    for (int64_t at : height_at_) {
      if (::pwrite(handle_, height, kHeightDigits, at) != kHeightDigits) return fail();
    }
    int handle = handle_;
    handle_ = -1;
    if (::close(handle) != 0) return fail_closed("close");
    return true;
  }

  void rule(int64_t line, const BoxEntry& b) {
    // a rule below held-back text: no header follows
    if (top_ >= 0) release_held();
    line_element(x_mid(clip(b.left)), y_mid(line), x_mid(clip(b.left + b.width)), y_mid(line));
    // the vertical lines inside b end on the rule
    auto it = bars_.upper_bound(b.left);
    while (it != bars_.end() && it->first < b.left + b.width) {
      vertical(it->first, it->second, line);
      it = bars_.erase(it);
    }
    spill();
  }

  void text(int64_t line, int64_t col, const char* text, int64_t n, bool) {
    // the text drawing cuts text at the box; here it also stays inside the drawing
    int64_t from = std::max(col, box_root.left + 1);
    int64_t to = std::min(col + n, right_border());
    while (to > from && text[to - 1 - col] == ' ') --to;  // blanks at the end show nothing
    if (from >= to) return;
    std::string& out = holding_ ? held_ : buf_;
    if (holding_) {
      if (top_ < 0) top_ = line - 1;
      blank_ground(out, line, from, to - from);
    }
    std::string lines;
    put_source_lines(lines, text + (from - col), to - from);
    text_element(out, line, from, text + (from - col), to - from, lines);
    spill();
  }

  void bar_begin(int64_t line, int64_t col) {
    if (col >= box_root.left && col <= right_border()) bars_.emplace(col, line);
  }

  void bar_end(int64_t line, int64_t col) {
    auto it = bars_.find(col);
    if (it == bars_.end()) return;
    vertical(col, it->second, line);
    bars_.erase(it);
    spill();
  }

  void header_label() {
    release_held();
    holding_ = true;
    top_ = -1;
  }

  // The header line with the diagonals from the if box's top corners down
  // to the point above the split, and T and F in the lower corners.
  void branch_header(int64_t line, const BoxEntry& t, const BoxEntry& i) {
    int64_t split = t.left + t.width;
    int64_t right = i.left + i.width;
    begin_header(line, i.left, right);
    put_header_label(label_true(), t.left, split);
    put_header_label(label_false(), split, right);
    end_header(split);
  }

  void case_header_begin(int64_t line, const BoxEntry& k) {
    begin_header(line, k.left, k.left + k.width);
    cell_end_ = 0;
    last_cell_ = 0;
  }

  // each case's label in its cell, behind the rule's first character
  void case_cell(const BoxEntry& k, int64_t end, const char* label) {
    put_header_label(label, k.left + cell_end_, k.left + end, false);
    last_cell_ = cell_end_;
    cell_end_ = end;
  }

  // The diagonal from the switch box's top left corner down to the last
  // case cell, and on up to the top right corner.
  void case_header_end() { end_header(header_left_ + last_cell_); }

 private:
  int64_t offset() const { return written_ + static_cast<int64_t>(buf_.size()); }
  static int64_t clip(int64_t col) { return std::clamp(col, box_root.left, right_border()); }

  void line_element(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    buf_ += "<line";
    put_attr(buf_, "x1", x1);
    put_attr(buf_, "y1", y1);
    put_attr(buf_, "x2", x2);
    put_attr(buf_, "y2", y2);
    buf_ += "/>\n";
  }

  void vertical(int64_t col, int64_t first, int64_t last) {
    if (last > first) line_element(x_mid(col), y_mid(first), x_mid(col), y_mid(last));
  }

  // One line of text in its cells; its length is set to the cells, so
  // that it never runs over them, whatever the font.
  static void text_element(std::string& out, int64_t line, int64_t col, const char* text,
                           int64_t n, const std::string& attrs = {}) {
    out += "<text";
    put_attr(out, "x", col * kCell);
    put_attr(out, "y", (line - 1) * kLine + kBaseline);
    put_attr(out, "textLength", n * kCell);
    out += attrs;
    out += '>';
    put_escaped(out, text, n);
    out += "</text>\n";
  }

  // A white ground under n cells of a line, over the lines drawn before.
  static void blank_ground(std::string& out, int64_t line, int64_t col, int64_t n) {
    out += "<rect";
    put_attr(out, "x", col * kCell);
    put_attr(out, "y", (line - 1) * kLine);
    put_attr(out, "width", n * kCell);
    put_attr(out, "height", kLine);
    out += " fill=\"#fff\"/>\n";
  }

  void begin_header(int64_t line, int64_t left, int64_t right) {
    header_line_ = line;
    header_left_ = left;
    header_right_ = right;
    if (!holding_) {
      holding_ = true;
      top_ = -1;
    }
    if (top_ < 0) top_ = line - 1;
  }

  // A header label in the part from border left to border right: the
  // text without its leading rule characters, cut at the part's border.
  void put_header_label(const char* label, int64_t left, int64_t right, bool skip_rule = true) {
    int64_t col = left + 1;
    if (skip_rule) {
      while (*label == settings.ch_horiz) ++label, ++col;
    } else {
      ++col;  // behind the rule's first character
    }
    int64_t room = std::min(right, right_border()) - col;
    int64_t n = std::min<int64_t>(static_cast<int64_t>(std::strlen(label)), room);
    if (n <= 0 || col <= box_root.left) return;
    blank_ground(held_, header_line_, col, n);
    text_element(held_, header_line_, col, label, n);
  }

  // The header line, the diagonals meeting at column point, then the text
  // held back over them.
  void end_header(int64_t point) {
    int64_t y = y_mid(header_line_);
    int64_t top = y_mid(top_);
    line_element(x_mid(clip(header_left_)), y, x_mid(clip(header_right_)), y);
    if (point > header_left_) line_element(x_mid(clip(header_left_)), top, x_mid(clip(point)), y);
    if (point < header_right_)
      line_element(x_mid(clip(point)), y, x_mid(clip(header_right_)), top);
    release_held();
  }

  void release_held() {
    holding_ = false;
    top_ = -1;
    buf_ += held_;
    held_.clear();
    spill();
  }

  // Writes the buffer out when it is full, and gives up holding back text
  // that grows beyond its bound.
  void spill() {
    if (held_.size() > kHeldBackMax) release_held();
    if (buf_.size() >= kBufferSize) flush();
  }

  bool flush() {
    if (handle_ < 0) return false;
    if (!write_all(handle_, buf_.data(), static_cast<int64_t>(buf_.size()))) return fail();
    written_ += static_cast<int64_t>(buf_.size());
    buf_.clear();
    return true;
  }

  // A failed write ends the picture: the file is removed, the drawing goes on.
  bool fail() { return fail_closed("write"); }

  bool fail_closed(const char* call) {
    print_sys_error(call);
    print_err(kErrPicture);
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
    ::unlink(name_.c_str());
    writers()[1] = nullptr;
    buf_.clear();
    held_.clear();
    return false;
  }

  std::string named_;  // the file's name when it is not the one beside the drawing
  std::string name_;
  int handle_ = -1;
  std::string buf_;
  int64_t written_ = 0;
  int64_t height_at_[2] = {0, 0};
  std::map<int64_t, int64_t> bars_;  // open vertical lines: column, first line
  bool holding_ = false;
  std::string held_;
  int64_t top_ = -1;  // the line above the held-back label
  int64_t header_line_ = 0;
  int64_t header_left_ = 0;
  int64_t header_right_ = 0;
  int64_t cell_end_ = 0;
  int64_t last_cell_ = 0;
};

SvgWriter picture;

void remove_unfinished_picture() { picture.remove_unfinished(); }

const Drawing kSvgDrawing = {
    .rule = [](int64_t line, const BoxEntry& b) { picture.rule(line, b); },
    .text = [](int64_t line, int64_t col, const char* text, int64_t n, bool lead_blank) {
      picture.text(line, col, text, n, lead_blank);
    },
    .bar_begin = [](int64_t line, int64_t col) { picture.bar_begin(line, col); },
    .bar_end = [](int64_t line, int64_t col) { picture.bar_end(line, col); },
    .fill = [](const BoxEntry&, int64_t, int64_t) {},  // the columns beside have their own lines
    .header_label = [] { picture.header_label(); },
    .branch_header = [](int64_t line, const BoxEntry& t, const BoxEntry& i) {
      picture.branch_header(line, t, i);
    },
    .case_header_begin = [](int64_t line, const BoxEntry& k) { picture.case_header_begin(line, k); },
    .case_cell = [](const BoxEntry& k, int64_t end, const char* label) { picture.case_cell(k, end, label); },
    .case_header_end = [] { picture.case_header_end(); },
};

}  // namespace

void picture_begin() {
  if (!(ctx.out_flags & kPicture)) return;
  static const bool at_exit = std::atexit(remove_unfinished_picture) == 0;
  (void)at_exit;
  if (picture.start()) writers()[1] = &kSvgDrawing;
}

void picture_to(const std::string& name) { picture.name(name); }

void picture_end() {
  if (writers()[1] != &kSvgDrawing) return;
  if (picture.finish(ctx.file_lines)) writers()[1] = nullptr;
}

}  // namespace kelt
