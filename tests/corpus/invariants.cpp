#include "corpus/invariants.h"

#include <cstdint>
#include <optional>
#include <regex>
#include <string_view>

#include "analysis/syntax_graph.h"
#include "e2e/picture.h"
#include "base/display_width.h"

namespace kelt::test {
namespace {

const std::string kStart = "Structogramm Generator Version 2.13 started";
const std::string kNormalEnd = "Structogramm Generator Version 2.13 normal end";
const std::string kAbnormal = "Structogramm Generator Version 2.13 abnormal termination";
const std::string kNoStructure = "No structure statement encountered";

constexpr char kSi = '\x0f';
constexpr char kDc2 = '\x12';
constexpr char kFf = '\x0c';

const std::string kNoFunction = "No function found";

// How a run ended, as its exit code tells it: a drawing (0), a file that
// could not be opened or created (2), no structure statement (3), a
// structure left open (4); with -l, 0 is the list, and with -f or -l, 3 is
// no function listed or found.
enum class Outcome { kDrawn, kNoFile, kNoStructure, kOpen, kListed, kNoFunction };

bool functions_wanted(const RunFacts& f) { return f.list || !f.functions.empty(); }

struct Console {
  std::vector<std::string> lines;
  int64_t pages = 1;  // from message 5, when it is there
  bool pages_line = false;
};

std::vector<std::string> split_lines(const std::string& out) {
  std::vector<std::string> result;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    result.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

// The system error line of a file that cannot be opened or created.
bool is_file_error(const std::string& line) {
  static const std::regex file_error(R"('(fopen|creat|open)' error \d{2,})");
  return std::regex_match(line, file_error);
}

bool is_analysis_line(const std::string& line, const char* what) {
  static const std::regex allowed(R"(-?\d+ : '.*' structure not allowed here)");
  static const std::regex completed(R"(-?\d+ : '.*' structure not completed)");
  return std::regex_match(line, std::string_view(what) == "allowed" ? allowed : completed);
}

bool is_function_line(const std::string& line) {
  static const std::regex not_found("function '.*' (not found|not drawn: its structure is not complete)");
  std::string name;
  int64_t width = 0;
  int64_t pages = 0;
  return line == kNoFunction || std::regex_match(line, not_found) ||
         parse_list_line(line, name, width, pages);
}

// The list lines of -l, each consistent in its pages (a function whose
// structure did not close has none), then a line for each name of -f that
// no function has or that names only such functions, or the line that there
// is no function. A file left open is listed too.
void check_function_lines(const RunFacts& f, Outcome outcome, const std::vector<std::string>& m,
                          size_t& i, std::vector<std::string>& bad) {
  size_t listed = 0;
  std::string name;
  int64_t width = 0;
  int64_t pages = 0;
  for (; f.list && i < m.size() && parse_list_line(m[i], name, width, pages); ++i, ++listed) {
    if (width >= 0 && pages != (width + 6 + f.page_width - 1) / f.page_width)
      bad.push_back("list line with wrong pages: " + m[i]);
  }
  for (const std::string& given : f.functions) {
    bool open = i < m.size() && m[i] == "function '" + given + "' not drawn: its structure is not complete";
    if (open || (i < m.size() && m[i] == "function '" + given + "' not found")) ++i;
  }
  bool left_open = outcome == Outcome::kOpen;
  if (f.functions.empty() && (outcome == Outcome::kNoFunction || (left_open && listed == 0))) {
    if (i < m.size() && m[i] == kNoFunction) ++i;
    else bad.push_back("no function and no line that says so");
  }
  if (f.list && !left_open && (listed == 0) != (outcome == Outcome::kNoFunction))
    bad.push_back(std::to_string(listed) + " list lines for exit code " + std::to_string(f.exit_code));
}

// Checks the console lines between the start and the closing line, which
// the caller has taken off, for the outcome the exit code names.
void check_middle(const RunFacts& f, Outcome outcome, Console& c, std::vector<std::string>& bad) {
  std::vector<std::string>& m = c.lines;
  size_t i = 0;
  auto skip = [&](const char* what) {
    while (i < m.size() && is_analysis_line(m[i], what)) ++i;
  };
  if (f.trace) {
    // trace lines may hold any byte of the source: only the end is checked
    while (i < m.size() && !(outcome == Outcome::kNoStructure && m[i] == kNoStructure) &&
           !(outcome == Outcome::kNoFile && is_file_error(m[i])) &&
           m[i].rfind("Structogramm ", 0) != 0 && !is_analysis_line(m[i], "completed") &&
           !(functions_wanted(f) && is_function_line(m[i])))
      ++i;
  }
  skip("allowed");
  if (outcome != Outcome::kOpen && functions_wanted(f)) check_function_lines(f, outcome, m, i, bad);
  switch (outcome) {
    case Outcome::kListed:
    case Outcome::kNoFunction:
      break;
    case Outcome::kNoStructure:
      if (i < m.size() && m[i] == kNoStructure) ++i;
      else bad.push_back("exit code 3 without error 12");
      break;
    case Outcome::kOpen:
      if (i < m.size() && is_analysis_line(m[i], "completed")) skip("completed");
      else bad.push_back("exit code 4 without a structure not completed");
      if (f.list) check_function_lines(f, outcome, m, i, bad);
      break;
    case Outcome::kNoFile: {
      static const std::regex what(
          "Source file could not be opened|Workfile cannot be created|Output file cannot be created");
      if (i + 1 < m.size() && is_file_error(m[i]) && std::regex_match(m[i + 1], what)) i += 2;
      else bad.push_back("exit code 2 without the line of a file that cannot be opened or created");
      break;
    }
    case Outcome::kDrawn: {
      static const std::regex pages(R"(Structogramm output width is (\d+) pages)");
      std::smatch match;
      if (i < m.size() && std::regex_match(m[i], match, pages)) {
        c.pages = std::stoll(match[1]);
        c.pages_line = true;
        ++i;
      }
      if (i < m.size() && m[i] == "Structogramm file '" + f.nas_name + "' generated") ++i;
      else bad.push_back("no result line");
      break;
    }
  }
  for (; i < m.size(); ++i) bad.push_back("unexpected console line: " + m[i].substr(0, 200));
}

// The outcome, or none for an exit code that no run may end with.
std::optional<Outcome> outcome_of(const RunFacts& f) {
  switch (f.exit_code) {
    case 0: return f.list ? Outcome::kListed : Outcome::kDrawn;
    case 2: return Outcome::kNoFile;
    case 3: return functions_wanted(f) ? Outcome::kNoFunction : Outcome::kNoStructure;
    case 4: return Outcome::kOpen;
    default: return std::nullopt;
  }
}

Console check_console(const RunFacts& f, Outcome outcome, std::vector<std::string>& bad) {
  Console c{split_lines(f.console)};
  if (!f.console.empty() && f.console.back() != '\n') bad.push_back("console ends without a line feed");
  if (!f.quiet) {
    if (c.lines.empty() || c.lines.front() != kStart) bad.push_back("no start line");
    else c.lines.erase(c.lines.begin());
    bool abnormal = outcome == Outcome::kOpen || outcome == Outcome::kNoFile;
    const std::string& end = abnormal ? kAbnormal : kNormalEnd;
    if (c.lines.empty() || c.lines.back() != end) bad.push_back("no closing line: " + end);
    else c.lines.pop_back();
  }
  check_middle(f, outcome, c, bad);
  return c;
}

void check_files(const RunFacts& f, Outcome outcome, std::vector<std::string>& bad) {
  std::vector<std::string> expected;
  if (f.keep_workfile && outcome != Outcome::kOpen) expected.push_back(f.wrk_name);
  if (f.other_files != expected) {
    std::string names;
    for (const std::string& n : f.other_files) names += " " + n;
    bad.push_back("files left:" + names);
  }
  bool output_due = outcome == Outcome::kDrawn || outcome == Outcome::kNoStructure;
  if (f.output_exists != output_due) bad.push_back(output_due ? "no output file" : "output file left");
  if (outcome == Outcome::kNoStructure && !f.output.empty()) bad.push_back("output not empty");
  bool picture_due = f.picture && outcome == Outcome::kDrawn;
  if (f.picture_exists != picture_due) bad.push_back(picture_due ? "no picture" : "picture left");
}

// A picture that exists is a well-formed SVG document of the elements kelt writes.
void check_picture(const RunFacts& f, std::vector<std::string>& bad) {
  if (!f.picture_exists) return;
  std::string fault = picture_fault(read_xml(f.picture_bytes));
  if (!fault.empty()) bad.push_back("picture: " + fault);
}

// A picture of a drawing, in the reading layout of -g: no text touches a
// line, conditions and branch labels stand in their triangles, and every
// identifier and number it shows is a whole token of the source, each line
// one text. A structure token that is not allowed where it stands is passed
// over with the blanks behind it, so that the text drawing joins the words
// on either side ("a} 2" gives "a2", in the .nas as in the picture, whose
// words the words check holds to the .nas's): such a run's tokens are not
// held to the source's.
void check_picture_geometry(const RunFacts& f, std::vector<std::string>& bad) {
  if (!f.picture_exists) return;
  Picture p = read_picture(f.picture_bytes);
  if (!p.error.empty()) return;  // told by check_picture
  for (const std::string& fault : geometry_faults(p)) bad.push_back("picture: " + fault);
  if (f.console.find("structure not allowed here") != std::string::npos) return;
  for (const std::string& fault : token_faults(p, f.source)) bad.push_back("picture: " + fault);
}

bool is_rule_char(char c) { return c == '-' || c == '+'; }

int64_t width_of(const std::string& line) { return display_width(line.data(), static_cast<int64_t>(line.size())); }

// Whether the bytes are valid UTF-8 throughout.
bool is_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  auto n = static_cast<int64_t>(bytes.size());
  for (int64_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    int len = utf8_length(p + i, n - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// One line of the generation's drawing: margin, left border, the boxes, the
// right border, a blank, CR and LF, width columns in all; a rule has '+' for
// its borders. A character that breaks a printed page never stands in it.
void check_line(const std::string& line, int64_t width, size_t number, std::vector<std::string>& bad) {
  const std::string at = "line " + std::to_string(number) + ": ";
  if (width_of(line) != width) {
    bad.push_back(at + "width " + std::to_string(width_of(line)) + " instead of " + std::to_string(width));
    return;
  }
  size_t len = line.size();
  char left = line[2];
  char right = line[len - 4];
  if (line.compare(0, 2, "  ") != 0 || (left != '|' && left != '+')) bad.push_back(at + "no left border");
  if ((right != '|' && right != '+') || line.compare(len - 3, 3, " \r\n") != 0)
    bad.push_back(at + "no right border and line end");
  for (size_t c = 0; c + 2 < len; ++c) {
    if (text_char(line.data() + c, static_cast<int64_t>(len - c)).blank) {
      bad.push_back(at + "control character " + std::to_string(static_cast<unsigned char>(line[c])));
      break;
    }
  }
}

bool is_full_rule(const std::string& line) {
  size_t len = line.size();
  if (len < 6 || line[2] != '+' || line[len - 4] != '+') return false;
  for (size_t c = 3; c < len - 4; ++c)
    if (!is_rule_char(line[c])) return false;
  return true;
}

void check_drawing(const RunFacts& f, const Console& c, std::vector<std::string>& bad) {
  std::string why;
  std::vector<std::string> lines = drawing_lines(f, c.pages_line ? c.pages : 0, why);
  if (lines.empty()) {
    bad.push_back("drawing: " + why);
    return;
  }
  int64_t width = width_of(lines.front());
  int64_t pages = width / f.page_width;
  if (width % f.page_width != 0)
    bad.push_back("line width " + std::to_string(width) + " is no multiple of the page width");
  if (c.pages_line != (pages >= 2 && pages <= 10))
    bad.push_back("message 5 does not match " + std::to_string(pages) + " pages");
  for (size_t i = 0; i < lines.size(); ++i) check_line(lines[i], width, i + 1, bad);
  if (f.listed_pages != 0 && pages != f.listed_pages)
    bad.push_back("drawn on " + std::to_string(pages) + " pages, listed with " +
                  std::to_string(f.listed_pages));
  if (!is_full_rule(lines.front())) bad.push_back("first line is no rule");
  if (!is_full_rule(lines.back())) bad.push_back("last line is no rule");
  if (is_utf8(f.source) && !is_utf8(f.output)) bad.push_back("the drawing of a UTF-8 source is no UTF-8");
  check_picture_geometry(f, bad);
}

// The lines of body, each ending with CR LF; false when the last does not.
bool cut_lines(std::string_view body, std::vector<std::string>& lines) {
  for (size_t at = 0; at < body.size();) {
    size_t end = body.find("\r\n", at);
    if (end == std::string_view::npos) return false;
    lines.emplace_back(body.substr(at, end + 2 - at));
    at = end + 2;
  }
  return true;
}

// The unsplit output: the start control, lines, the end control.
std::vector<std::string> whole_lines(const RunFacts& f, std::string& why) {
  std::string_view body(f.output);
  if (f.controls) {
    if (body.empty() || body.front() != kSi || body.back() != kDc2) {
      why = "no start or end control string";
      return {};
    }
    body = body.substr(1, body.size() - 2);
  }
  std::vector<std::string> lines;
  if (body.empty() || !cut_lines(body, lines)) {
    why = "no line end";
    return {};
  }
  return lines;
}

// The split output: per page a form feed and one slice of every line, each
// slice page_width columns and CR LF, the last page's two columns narrower;
// the end control string at the very end. Joined back into lines.
std::vector<std::string> joined_lines(const RunFacts& f, int64_t pages, std::string& why) {
  std::string_view body(f.output);
  if (f.controls) {
    if (body.empty() || body.back() != kDc2) {
      why = "split output without the end control string";
      return {};
    }
    body.remove_suffix(1);
  }
  std::vector<std::string> lines;
  for (int64_t p = 0; p < pages; ++p) {
    size_t next = p + 1 < pages ? body.find(kFf, 1) : body.size();
    if (body.empty() || body[0] != kFf || next == std::string_view::npos) {
      why = "page " + std::to_string(p + 1) + " does not start with a form feed";
      return {};
    }
    std::vector<std::string> slices;
    if (!cut_lines(body.substr(1, next - 1), slices) || (p > 0 && slices.size() != lines.size())) {
      why = "page " + std::to_string(p + 1) + " does not hold a slice of every line";
      return {};
    }
    int64_t width = p + 1 < pages ? f.page_width + 2 : f.page_width;  // with CR LF, counted as 2
    lines.resize(slices.size());
    for (size_t i = 0; i < slices.size(); ++i) {
      if (width_of(slices[i]) != width) {
        why = "slice " + std::to_string(i + 1) + " of page " + std::to_string(p + 1) + " is " +
              std::to_string(width_of(slices[i])) + " columns wide";
        return {};
      }
      if (p + 1 < pages) slices[i].resize(slices[i].size() - 2);
      lines[i] += slices[i];
    }
    body.remove_prefix(next);
  }
  return lines;
}

}  // namespace

bool parse_list_line(const std::string& line, std::string& name, int64_t& width, int64_t& pages) {
  // a name made by a macro is 'NAME(a)' or 'NAME(a,b)'; no width: '- -'
  static const std::regex list(
      R"(([A-Za-z_]\w*(?:\([A-Za-z_]\w*(?:,[A-Za-z_]\w*)?\))?) (\d+) (?:(\d+) (\d+)|- -))");
  std::smatch match;
  if (!std::regex_match(line, match, list)) return false;
  name = match[1];
  width = match[3].matched ? std::stoll(match[3]) : -1;
  pages = match[4].matched ? std::stoll(match[4]) : -1;
  return true;
}

std::vector<std::string> drawing_lines(const RunFacts& f, int64_t pages, std::string& why) {
  return pages >= 2 ? joined_lines(f, pages, why) : whole_lines(f, why);
}

namespace {

uint16_t le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

// The records of a work file: type and payload; empty when its layout is
// damaged, which the layout checks report.
std::vector<std::pair<uint8_t, std::string>> records_of(const std::string& b) {
  std::vector<std::pair<uint8_t, std::string>> records;
  for (size_t at = 0; at + 3 <= b.size();) {
    size_t len = le16(b, at);
    if (len < 3 || at + len > b.size()) return {};
    records.emplace_back(static_cast<uint8_t>(b[at + 2]), b.substr(at + 3, len - 3));
    at += len;
  }
  return records;
}

// Whether record i is a text record of a name, and record i + 1 one of
// arguments: a text in parentheses, with what followed them (comments) when
// parens_end is false.
bool name_and_arguments(const std::vector<std::pair<uint8_t, std::string>>& r, size_t i,
                        bool parens_end) {
  static const std::regex name("[A-Za-z_][A-Za-z0-9_]*");
  if (i + 1 >= r.size() || r[i].first != 1 || r[i + 1].first != 1) return false;
  const std::string& args = r[i + 1].second;
  return std::regex_match(r[i].second, name) && !args.empty() && args.front() == '(' &&
         (!parens_end || args.back() == ')');
}

// Whether record i is an element of this kind, structure node and node.
bool element(const std::vector<std::pair<uint8_t, std::string>>& r, size_t i, uint8_t kind,
             uint16_t of, uint16_t node) {
  return i < r.size() && r[i].first == 3 && r[i].second.size() == 5 && r[i].second[0] == kind &&
         le16(r[i].second, 1) == of && le16(r[i].second, 3) == node;
}

// A control macro's structure record is followed by its name (a text record
// of a name), its arguments (a text record in parentheses) and the element
// that opens its body. The foot of a do loop that a macro ends is followed
// by its name, its arguments and the element that ends the loop.
void check_control_macros(const RunFacts& f, std::vector<std::string>& bad) {
  const uint16_t macro = node_ref(&node(kMacroBeg));
  const uint16_t body = node_ref(&node(kMacroBody));
  const uint16_t do_loop = node_ref(&node(kDoloopBeg));
  const uint16_t foot = node_ref(&node(kDoloopMacro));
  const uint16_t end = node_ref(&node(kDoloopEndSemi));
  const auto records = records_of(f.workfile);
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& [type, payload] = records[i];
    if (type == 2 && payload.size() >= 2 && le16(payload, 0) == macro &&
        !(name_and_arguments(records, i + 1, true) && element(records, i + 3, 3, macro, body)))
      bad.push_back("control macro record " + std::to_string(i) + " without its head");
    if (element(records, i, 7, do_loop, foot) &&
        !(name_and_arguments(records, i + 1, false) && element(records, i + 3, 2, do_loop, end)))
      bad.push_back("do loop foot record " + std::to_string(i) + " without its name and end");
  }
}

}  // namespace

std::vector<std::string> check_run(const RunFacts& f) {
  std::vector<std::string> bad;
  std::optional<Outcome> outcome_or = outcome_of(f);
  if (!outcome_or) return {"exit code " + std::to_string(f.exit_code)};
  Outcome outcome = *outcome_or;
  Console c = check_console(f, outcome, bad);
  // which files a failed open or creation leaves depends on what stood in
  // its way; the console has told which file it was
  if (outcome != Outcome::kNoFile) check_files(f, outcome, bad);
  check_picture(f, bad);
  if (outcome == Outcome::kDrawn && f.output_exists) check_drawing(f, c, bad);
  check_control_macros(f, bad);
  return bad;
}

}  // namespace kelt::test
