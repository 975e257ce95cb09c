#include "generate/functions.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "generate/drawing.h"
#include "generate/placement.h"
#include "generate/generate.h"
#include "run/context.h"
#include "run/messages.h"
#include "run/settings.h"
#include "workfile/function_index.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

// The console lines of -f and -l: a listed function (name, line of the
// header, width in columns, pages), a name that no function has, no
// function at all.
constexpr const char* kListLine = "%s %lld %lld %lld";
constexpr const char* kOpenLine = "%s %lld - -";
constexpr const char* kNotFound = "function '%s' not found";
constexpr const char* kNotClosed = "function '%s' not drawn: its structure is not complete";
constexpr const char* kNoFunction = "No function found";

struct Chosen {
  std::string name;
  bool found = false;
  bool unclosed = false;  // only functions whose structure did not close have it
};

std::vector<Chosen> chosen;
bool listing = false;
bool one = false;  // one function, given by its entry, not by its name
int64_t widest = 0;  // of the chosen functions
// the chosen function that the generation is at or before
bool at_valid = false;
FunctionEntry at_entry;

// The names a listed name answers to: itself, and for a header made by a
// macro ('NAME(a,b)') also the macro and each argument.
bool answers_to(const std::string& given, std::string_view listed) {
  if (given == listed) return true;
  for (size_t at = 0; at < listed.size();) {
    size_t end = listed.find_first_of("(,)", at);
    if (end == std::string_view::npos) end = listed.size();
    if (given == listed.substr(at, end - at)) return true;
    at = end + 1;
  }
  return false;
}

// Marks the names the entry has; true when it is to be drawn or listed.
bool choose(const FunctionEntry& e) {
  if (e.unread) return false;
  bool taken = chosen.empty();
  // -l lists a function whose structure did not close; -f cannot draw it
  bool drawable = e.closed || listing;
  for (Chosen& c : chosen) {
    if (!answers_to(c.name, e.name)) continue;
    if (drawable) c.found = taken = true;
    else c.unclosed = true;
  }
  return taken && drawable;
}

bool next_chosen(FunctionEntry& e) {
  if (one) return false;
  while (fidx_next(e)) {
    if (choose(e)) return true;
  }
  return false;
}

// The header's text, from the records it stands in, is placed as one text,
// as the text of a file that begins with the header would be.
bool header_open = false;

void header_flush() {
  if (!header_open) return;
  text_flow_end();
  draw(&Drawing::text_end);
  header_open = false;
}

void header_put(const char* text, int64_t n) {
  if (!header_open) {
    draw(&Drawing::text_begin);
    text_flow_begin();
  }
  header_open = true;
  text_flow_put(text, n);
}

// An identifier at p appended to name, counted by its first kFunctionNameMax
// characters as the index keeps it; p goes behind it.
bool take_identifier(const char*& p, std::string& name) {
  if (!is_name_start(*p)) return false;
  const char* from = p;
  while (is_name_char(*p)) ++p;
  name.append(from, static_cast<size_t>(std::min<std::ptrdiff_t>(p - from, kFunctionNameMax)));
  return true;
}

// A function whose body did not close has no width: '-' stands for it.
void print_entry(const FunctionEntry& e) {
  if (!e.closed) {
    print_fmt(kOpenLine, e.name, static_cast<long long>(e.line));
    return;
  }
  int64_t width = width_of(e.n_indent, e.n_block, e.n_empty);
  print_fmt(kListLine, e.name, static_cast<long long>(e.line), static_cast<long long>(width),
            static_cast<long long>(pages_for(width)));
}

}  // namespace

bool fn_choose(const char* list) {
  if (*list == '=') ++list;
  std::vector<Chosen> names;
  for (const char* p = list;; ++p) {
    std::string name;
    if (!take_identifier(p, name)) return false;
    if (*p == '(') {
      name += '(';
      do {
        ++p;
        if (!take_identifier(p, name)) return false;
        name += *p;
      } while (*p == ',');
      if (*p++ != ')') return false;
    }
    names.push_back({name, false});
    if (*p == '\0') break;
    if (*p != ',') return false;
  }
  chosen.insert(chosen.end(), names.begin(), names.end());
  return true;
}

void fn_list_only() { listing = true; }
std::string fn_names() {
  if (one) return at_entry.name;
  std::string names;
  for (const Chosen& c : chosen) names += (names.empty() ? "" : ", ") + c.name;
  return names;
}

bool fn_wanted() { return listing || !chosen.empty(); }
bool fn_listing() { return listing; }

int64_t fn_prepare() {
  fidx_rewind();
  int64_t count = 0;
  FunctionEntry e;
  while (next_chosen(e)) {
    ++count;
    if (listing) print_entry(e);
    widest = std::max(widest, width_of(e.n_indent, e.n_block, e.n_empty));
  }
  for (const Chosen& c : chosen) {
    if (!c.found) print_fmt(c.unclosed ? kNotClosed : kNotFound, c.name.c_str());
  }
  if (count == 0 && chosen.empty()) print_line(kNoFunction);
  fidx_rewind();
  at_valid = next_chosen(at_entry);
  return count;
}

void fn_draw_one(const FunctionEntry& e) {
  one = true;
  at_entry = e;
  // the page shows the doc comment above the picture and in the source
  at_entry.doc_pos = -1;
  at_valid = true;
  widest = width_of(e.n_indent, e.n_block, e.n_empty);
  header_open = false;
}

bool fn_one_done() { return one && !at_valid; }

void fn_drawing_width(int64_t& width) {
  if (!chosen.empty() || one) width = widest;
}

bool fn_take_record(int64_t at) {
  if (chosen.empty() && !one) return true;
  int64_t record = at - kHeaderSize;
  while (at_valid && record >= at_entry.end_pos) at_valid = next_chosen(at_entry);
  if (!at_valid) return false;
  if (record >= at_entry.begin_pos) {
    header_flush();
    return true;
  }
  // the header is drawn with its doc comment
  int64_t from = at_entry.doc_pos >= 0 ? at_entry.doc_pos : at_entry.header_pos;
  bool text = ctx.rec_type == kRecText || ctx.rec_type == kRecTextMore;
  if (text && at + ctx.rec_len > from) {
    int64_t cut = std::max<int64_t>(0, from - at);
    // a line feed dropped at the start of this record belongs to the header
    if (at == at_entry.dropped_pos) header_put("\n", 1);
    header_put(ctx.line_buf + cut, ctx.rec_len - cut);
  }
  return false;
}

void fn_reset() {
  chosen.clear();
  listing = false;
  one = false;
  widest = 0;
  at_valid = false;
  header_open = false;
}

}  // namespace kelt
