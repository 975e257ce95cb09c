/*
 * Reads one XML document in a single forward pass and keeps each element in a flat list with its
 * depth instead of a tree. The whole input is first checked as UTF-8, so the parsing steps can
 * work byte by byte. They share one position that moves past whatever has been accepted, and
 * element() calls itself for each child. The first failure throws, and read() turns it into the
 * document's error text, leaving the elements read so far in place.
 */
#include "e2e/xml_reader.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace kelt::test {
namespace {

bool is_name_char(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':' || c >= 0x80;
}

// Whether bytes are UTF-8 holding only characters that XML allows.
bool valid_utf8(const std::string& s, std::string& why) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte fixes the length. 0xC0 and 0xC1 could only begin overlong forms and bytes
    // above 0xF4 would pass 0x10FFFF, so they get length 0 like a stray continuation byte.
    size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      why = "byte " + std::to_string(c) + " at " + std::to_string(i) + " is no UTF-8";
      return false;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For E2 82
    // AC it starts with 2, then 130, then 8364, which is 0x20AC.
    unsigned long cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) {
        why = "broken UTF-8 at " + std::to_string(i);
        return false;
      }
      cp = cp << 6 | (d & 0x3F);
    }
    bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                   (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
    if (overlong || !allowed) {
      why = "character " + std::to_string(cp) + " at " + std::to_string(i) + " not allowed";
      return false;
    }
    i += len;
  }
  return true;
}

class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  XmlDocument read() {
    XmlDocument doc;
    try {
      if (!valid_utf8(s_, doc.error)) return doc;
      expect("<?xml ");
      size_t end = s_.find("?>", pos_);
      if (end == std::string::npos) fail("declaration not closed");
      doc.declaration = s_.substr(pos_, end - pos_);
      pos_ = end + 2;
      skip_blanks();
      if (!starts("<") || starts("</")) fail("no root element");
      element(doc, 0);
      skip_blanks();
      if (pos_ != s_.size()) fail("content behind the root element");
    } catch (const std::runtime_error& e) {
      doc.error = std::string(e.what()) + " at byte " + std::to_string(pos_);
    }
    return doc;
  }

 private:
  [[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }
  // At the end of the input compare sees an empty piece and gives false. A position beyond the end
  // would throw std::out_of_range, which read() does not catch, so pos_ must never pass s_.size().
  bool starts(const char* t) const { return s_.compare(pos_, std::char_traits<char>::length(t), t) == 0; }
  void expect(const char* t) {
    if (!starts(t)) fail(std::string("expected ") + t);
    pos_ += std::char_traits<char>::length(t);
  }
  void skip_blanks() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  std::string name() {
    size_t start = pos_;
    while (pos_ < s_.size() && is_name_char(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    if (pos_ == start) fail("expected a name");
    return s_.substr(start, pos_ - start);
  }

  // Character data up to the next '<' (or the closing quote q of an
  // attribute), with its entities replaced.
  std::string chars(char q) {
    std::string out;
    // Element text passes '\0' for q. That matches no byte, because valid_utf8 has already refused
    // NUL.
    while (pos_ < s_.size() && s_[pos_] != '<' && s_[pos_] != q) {
      if (s_[pos_] == '&') {
        out += entity();
      } else {
        out += s_[pos_++];
      }
    }
    if (pos_ >= s_.size()) fail("document ends inside text");
    if (q != '\0' && s_[pos_] == '<') fail("'<' in an attribute");
    return out;
  }

  std::string entity() {
    size_t end = s_.find(';', pos_);
    // At most 9 characters fit between '&' and ';', so a bare '&' does not pair with a distant
    // semicolon.
    if (end == std::string::npos || end - pos_ > 10) fail("'&' without an entity");
    std::string e = s_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    if (e == "lt") return "<";
    if (e == "gt") return ">";
    if (e == "amp") return "&";
    if (e == "quot") return "\"";
    if (e == "apos") return "'";
    if (e.size() > 1 && e[0] == '#') {
      unsigned long cp = e[1] == 'x' ? std::strtoul(e.c_str() + 2, nullptr, 16)
                                     : std::strtoul(e.c_str() + 1, nullptr, 10);
      if (cp < 0x80) return std::string(1, static_cast<char>(cp));
    }
    fail("unknown entity &" + e + ";");
  }

  void element(XmlDocument& doc, int depth) {
    expect("<");
    XmlElement e;
    e.name = name();
    e.depth = depth;
    for (;;) {
      // A blank is needed before each attribute but not before the end of the tag: <a> and <a >
      // pass, while b="2" directly behind a="1" fails.
      size_t before = pos_;
      skip_blanks();
      if (starts("/>") || starts(">")) break;
      if (pos_ == before) fail("no blank before an attribute");
      std::string key = name();
      expect("=");
      char q = pos_ < s_.size() ? s_[pos_] : '\0';
      if (q != '"' && q != '\'') fail("attribute value not quoted");
      ++pos_;
      std::string value = chars(q);
      ++pos_;
      if (!e.attrs.emplace(key, value).second) fail("attribute " + key + " twice");
    }
    // An index, not a reference: the children's push_back can move the vector's storage. Adding
    // the parent before its children gives document order.
    size_t at = doc.elements.size();
    doc.elements.push_back(e);
    if (starts("/>")) {
      pos_ += 2;
      return;
    }
    expect(">");
    for (;;) {
      // Text around children is joined, so <a>x<b/>y</a> gives "xy" for a.
      doc.elements[at].text += chars('\0');
      if (starts("</")) break;
      if (starts("<!") || starts("<?")) fail("comment, CDATA or instruction");
      element(doc, depth + 1);
    }
    expect("</");
    if (name() != doc.elements[at].name) fail("end tag of another element");
    skip_blanks();
    expect(">");
  }

  const std::string& s_;
  size_t pos_ = 0;
};

}  // namespace

XmlDocument read_xml(const std::string& bytes) { return Reader(bytes).read(); }

long long attr_number(const XmlElement& e, const std::string& name) {
  auto it = e.attrs.find(name);
  if (it == e.attrs.end()) throw std::runtime_error(e.name + " without " + name);
  // std::stoll throws its own exceptions when the value does not begin with a number or does not
  // fit.
  return std::stoll(it->second);
}

}  // namespace kelt::test
