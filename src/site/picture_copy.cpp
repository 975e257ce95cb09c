#include "site/picture_copy.h"

namespace kelt {
namespace {

// A tag longer than this (a long text in an attribute) is copied as it is.
constexpr size_t kTagMax = 4096;

// Attributes of the writer's root that an SVG inside HTML does without.
constexpr std::string_view kRootDropped[] = {"xmlns", "version"};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A number, or numbers (a viewBox): its blanks at the end are room kept.
bool numeric(std::string_view value) {
  return value.find_first_not_of("0123456789.- ") == std::string_view::npos;
}

bool dropped_on_root(std::string_view name) {
  for (std::string_view d : kRootDropped) {
    if (name == d) return true;
  }
  return false;
}

// The tag without the blanks between its attributes and before its end,
// nor those at the end of a numeric value; the root without kRootDropped.
void put_compact(std::string& out, std::string_view tag) {
  size_t at = 1;
  while (at < tag.size() && !blank(tag[at]) && tag[at] != '>' && tag[at] != '/') ++at;
  std::string_view element = tag.substr(1, at - 1);
  out.append(tag.substr(0, at));
  while (at < tag.size()) {
    while (at < tag.size() && blank(tag[at])) ++at;
    size_t eq = tag.find('=', at);
    size_t open = eq == std::string_view::npos ? eq : eq + 1;
    if (open >= tag.size() || tag[open] != '"') {
      out.append(tag.substr(at));  // the end of the tag: "/>" or ">"
      return;
    }
    size_t close = tag.find('"', open + 1);
    if (close == std::string_view::npos) {
      out.append(tag.substr(at));
      return;
    }
    std::string_view name = tag.substr(at, eq - at);
    std::string_view value = tag.substr(open + 1, close - open - 1);
    if (numeric(value)) value = value.substr(0, value.find_last_not_of(' ') + 1);
    if (!(element == "svg" && dropped_on_root(name))) {
      out += ' ';
      out.append(name);
      out += "=\"";
      out.append(value);
      out += '"';
    }
    at = close + 1;
  }
}

bool background(std::string_view tag) {
  return starts(tag, "<rect ") && tag.find(" width=\"100%\"") != std::string_view::npos &&
         tag.find(" height=\"100%\"") != std::string_view::npos;
}

}  // namespace

void PictureCopy::put(std::string& out, std::string_view bytes) {
  for (char c : bytes) put_byte(out, c);
}

void PictureCopy::put_byte(std::string& out, char c) {
  if (long_tag_) {
    out += c;
    if (c == '"') in_value_ = !in_value_;
    if (c == '>' && !in_value_) long_tag_ = false;
    return;
  }
  if (in_tag_) {
    tag_ += c;
    if (c == '"') in_value_ = !in_value_;
    if (c == '>' && !in_value_) {
      in_tag_ = false;
      tag_read(out);
    } else if (tag_.size() > kTagMax && !in_style_) {
      out += tag_;
      in_tag_ = false;
      long_tag_ = true;
    }
    return;
  }
  if (c == '<') {
    in_tag_ = true;
    in_value_ = false;
    tag_.assign(1, c);
    return;
  }
  bool dropped = in_style_ || (drop_newline_ && c == '\n');
  drop_newline_ = false;
  if (!dropped) out += c;
}

void PictureCopy::tag_read(std::string& out) {
  std::string_view tag = tag_;
  if (in_style_) {
    // the style's text and its end go with it
    if (starts(tag, "</style")) {
      in_style_ = false;
      drop_newline_ = true;
    }
    return;
  }
  drop_newline_ = false;
  if (starts(tag, "<style")) {
    in_style_ = tag.size() < 2 || tag[tag.size() - 2] != '/';
    drop_newline_ = !in_style_;
    return;
  }
  if (background(tag)) {
    drop_newline_ = true;
    return;
  }
  put_compact(out, tag);
}

}  // namespace kelt
