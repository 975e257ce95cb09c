/*
 * Turns the record of one source into lines of text and reads them back, and derives the source's
 * state from its exit code and console lines. Each line is a letter, a blank and fields parted by
 * blanks; the readers take fields off the front of a view in the order put_record writes them.
 * Order between lines matters too: P starts the record afresh, N replaces names that P derived,
 * and M fills in the function of the F line before it. A reader returns false for a line it cannot
 * accept.
 */
#include "site/source_record.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include "base/exit_codes.h"
#include "files/run_files.h"
#include "site/record_text.h"
#include "site/site_paths.h"

namespace kelt {
namespace {

// The state of a source by the exit code of its run, as the driver ends it;
// any other code is an error.
constexpr std::pair<int, SourceState> kStateOfExit[] = {
    {kExitOk, SourceState::kDrawn},
    {kExitNoFile, SourceState::kUnread},
    {kExitNoStructure, SourceState::kNoStructure},
    {kExitOpen, SourceState::kOpen},
};

}  // namespace

// The line number a console message starts with, or 0 when the text does not begin with a number
// followed directly by " : ". "12 : text" gives 12; "12: text" gives 0, as the blank before the
// colon is missing.
int64_t message_line(std::string_view text) {
  int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() ||
      text.substr(static_cast<size_t>(end - text.data())).substr(0, 3) != " : ")
    return 0;
  return n;
}

namespace {

// Takes a number and one blank after it off the front of rest, so calls in a row read successive
// fields. A missing or overflowing number counts as 0 and is not reported; callers check the
// ranges that matter to them.
int64_t read_int(std::string_view& rest) {
  int64_t n = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  rest.remove_prefix(static_cast<size_t>(end - rest.data()));
  if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  return ec == std::errc() ? n : 0;
}

// Without a blank the whole rest is the word and rest becomes empty, so a missing later field
// reads as empty text or 0.
std::string_view read_word(std::string_view& rest) {
  size_t blank = rest.find(' ');
  std::string_view word = rest.substr(0, blank);
  rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
  return word;
}

// A field as written, or its bytes when the line is encoded.
bool read_text(std::string_view field, std::string& bytes, bool encoded) {
  if (encoded) return read_field(field, bytes);
  bytes = field;
  return true;
}

bool read_names(SourceRecord& r, std::string_view rest) {
  std::string_view page = read_word(rest);
  return read_field(page, r.page) && read_field(rest, r.stem) && !r.page.empty() &&
         !r.stem.empty();
}

// The name comes last because it takes all that is left of the line, blanks included. The function
// is appended only once it is complete, so a refused line adds none.
bool read_function(SourceRecord& r, std::string_view rest, bool encoded) {
  SiteFunction f;
  f.line = read_int(rest);
  f.width = read_int(rest);
  f.pages = read_int(rest);
  std::string_view anchor = read_word(rest);
  if (!read_text(anchor, f.anchor, encoded) || !read_text(rest, f.name, encoded)) return false;
  if (f.anchor.empty() || f.name.empty()) return false;
  r.functions.push_back(std::move(f));
  return true;
}

// The measures of the function read last.
bool read_measures(SourceRecord& r, std::string_view rest) {
  if (r.functions.empty()) return false;
  SiteFunction& f = r.functions.back();
  f.lines = read_int(rest);
  f.depth = read_int(rest);
  f.decisions = read_int(rest);
  return f.lines > 0;
}

bool read_start(SourceRecord& r, std::string_view rest, bool encoded) {
  // Whatever the record held before is dropped, even if this line is then refused.
  r = SourceRecord{};
  std::string_view hex = read_word(rest);
  r.pending = hex == "-";
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), r.hash, 16);
  // The number must fill the whole word: "12xy" parses as far as "12" but is refused because end
  // stops short.
  bool hash_ok = r.pending || (ec == std::errc() && end == hex.data() + hex.size());
  if (!hash_ok || !read_text(rest, r.rel, encoded) || r.rel.empty()) return false;
  r.page = page_of(r.rel);
  r.stem = stem_of(r.rel, false);
  return true;
}

// A path of names inside the site.
bool stays_inside(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.find('\0') != std::string::npos) return false;
  // The bound includes path.size() so that a trailing slash is caught: for "a/" the second round
  // starts at 2 and finds an empty part.
  for (size_t at = 0, end; at <= path.size(); at = end + 1) {
    end = std::min(path.find('/', at), path.size());
    std::string_view part(path.data() + at, end - at);
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

}  // namespace

// The console lines must be in the record before this call, as at_line is taken from the first of
// them that carries a line number.
void set_state(SourceRecord& r, int exit_code) {
  r.exit_code = exit_code;
  r.at_line = 0;
  for (const std::string& line : r.console) {
    if ((r.at_line = message_line(line)) != 0) break;
  }
  r.state = SourceState::kError;
  for (const auto& [code, state] : kStateOfExit) {
    if (code == exit_code) r.state = state;
  }
}

std::string state_text(const SourceRecord& r) {
  std::string at = r.at_line > 0 ? " at line " + std::to_string(r.at_line) : "";
  switch (r.state) {
    case SourceState::kDrawn:
      return r.at_line > 0 ? "drawn, with an error" + at : "drawn";
    case SourceState::kOpen:
      return "left open" + at;
    case SourceState::kError:
      return "an error" + at;
    case SourceState::kNoStructure:
      return "no structure";
    case SourceState::kUnread:
      return "could not be read";
    case SourceState::kNoPage:
      return "page could not be written";
  }
  return "";
}

void put_record(std::string& out, const SourceRecord& r) {
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(r.hash));
  out += "P ";
  out += r.pending ? "-" : hash;
  out += ' ';
  put_field(out, r.rel, Field::kText);
  out += '\n';
  // Names that follow from rel are left out, since read_start derives them again.
  if (r.page != page_of(r.rel) || r.stem != stem_of(r.rel, false)) {
    out += "N ";
    put_field(out, r.page, Field::kWord);
    out += ' ';
    put_field(out, r.stem, Field::kWord);
    out += '\n';
  }
  out += "S " + std::to_string(static_cast<int>(r.state)) + ' ' + std::to_string(r.at_line) + ' ' +
         std::to_string(r.exit_code) + '\n';
  for (const std::string& line : r.console) {
    out += "C ";
    put_field(out, line, Field::kText);
    out += '\n';
  }
  for (const SiteFunction& f : r.functions) {
    out += "F " + std::to_string(f.line) + ' ' + std::to_string(f.width) + ' ' +
           std::to_string(f.pages) + ' ';
    put_field(out, f.anchor, Field::kWord);
    out += ' ';
    put_field(out, f.name, Field::kText);
    out += '\n';
    // a function not measured has no line: it reads back as it was
    if (f.lines > 0)
      out += "M " + std::to_string(f.lines) + ' ' + std::to_string(f.depth) + ' ' +
             std::to_string(f.decisions) + '\n';
  }
}

// With encoded false, fields are taken as they stand, and N and M lines are refused.
bool read_record_line(SourceRecord& r, std::string_view line, bool encoded) {
  if (line.size() < 2 || line[1] != ' ') return false;
  std::string_view rest = line.substr(2);
  std::string text;
  switch (line[0]) {
    case 'P':
      return read_start(r, rest, encoded);
    case 'N':
      return encoded && read_names(r, rest);
    case 'S': {
      int64_t state = read_int(rest);
      // Checked before the cast, so that no number outside the enumeration becomes a state.
      if (state < 0 || state >= kStateCount) return false;
      r.state = static_cast<SourceState>(state);
      r.at_line = read_int(rest);
      r.exit_code = static_cast<int>(read_int(rest));
      return true;
    }
    case 'C':
      if (!read_text(rest, text, encoded)) return false;
      r.console.push_back(std::move(text));
      return true;
    case 'F':
      return read_function(r, rest, encoded);
    case 'M':
      return encoded && read_measures(r, rest);
    default:
      return false;
  }
}

bool inside_site(const SourceRecord& r) {
  return stays_inside(r.rel) && stays_inside(r.page) && stays_inside(r.stem);
}

// True as well for a source without functions.
bool measured(const SourceRecord& r) {
  return std::all_of(r.functions.begin(), r.functions.end(),
                     [](const SiteFunction& f) { return f.lines > 0; });
}

}  // namespace kelt
