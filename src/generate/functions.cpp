#include "generate/functions.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/console_texts.h"
#include "generate/drawing.h"
#include "generate/placement.h"
#include "generate/generate.h"
#include "base/context.h"
#include "base/messages.h"
#include "base/settings.h"
#include "workfile/function_index.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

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
bool choose(FunctionChoice& fc, const FunctionEntry& e) {
  if (e.unread) return false;
  bool taken = fc.chosen.empty();
  // -l lists a function whose structure did not close; -f cannot draw it
  bool drawable = e.closed || fc.listing;
  for (ChosenName& c : fc.chosen) {
    if (!answers_to(c.name, e.name)) continue;
    if (drawable) c.found = taken = true;
    else c.unclosed = true;
  }
  return taken && drawable;
}

bool next_chosen(Generation& g, FunctionEntry& e) {
  FunctionChoice& fc = g.fn;
  if (fc.one) return false;
  while (fidx_next(g.run.files.functions, e)) {
    if (choose(fc, e)) return true;
  }
  return false;
}

// The header's text, from the records it stands in, is placed as one text,
// as the text of a file that begins with the header would be.
void header_flush(Generation& g) {
  if (!g.fn.header_open) return;
  text_flow_end(g);
  draw(g, &Drawing::text_end);
  g.fn.header_open = false;
}

void header_put(Generation& g, const char* text, int64_t n) {
  if (!g.fn.header_open) {
    draw(g, &Drawing::text_begin);
    text_flow_begin(g);
  }
  g.fn.header_open = true;
  text_flow_put(g, text, n);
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
void print_entry(Run& run, const FunctionEntry& e) {
  if (!e.closed) {
    print_fmt(run.con, text(Text::kOpenLine), e.name, static_cast<long long>(e.line));
    return;
  }
  int64_t width = width_of(run.settings, e.n_indent, e.n_block, e.n_empty);
  print_fmt(run.con, text(Text::kListLine), e.name, static_cast<long long>(e.line),
            static_cast<long long>(width), static_cast<long long>(pages_for(run.settings, width)));
}

}  // namespace

bool fn_choose(FunctionChoice& fc, const char* list) {
  if (*list == '=') ++list;
  std::vector<ChosenName> names;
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
  fc.chosen.insert(fc.chosen.end(), names.begin(), names.end());
  return true;
}

void fn_list_only(FunctionChoice& fc) { fc.listing = true; }
std::string fn_names(const FunctionChoice& fc) {
  if (fc.one) return fc.at_entry.name;
  std::string names;
  for (const ChosenName& c : fc.chosen) names += (names.empty() ? "" : ", ") + c.name;
  return names;
}

bool fn_wanted(const FunctionChoice& fc) { return fc.listing || !fc.chosen.empty(); }
bool fn_listing(const FunctionChoice& fc) { return fc.listing; }

int64_t fn_prepare(Generation& g) {
  FunctionChoice& fc = g.fn;
  Run& run = g.run;
  fidx_rewind(run.files.functions);
  int64_t count = 0;
  FunctionEntry e;
  while (next_chosen(g, e)) {
    ++count;
    if (fc.listing) print_entry(run, e);
    fc.widest = std::max(fc.widest, width_of(run.settings, e.n_indent, e.n_block, e.n_empty));
  }
  for (const ChosenName& c : fc.chosen) {
    if (!c.found)
      print_fmt(run.con, text(c.unclosed ? Text::kNotClosed : Text::kNotFound), c.name.c_str());
  }
  if (count == 0 && fc.chosen.empty()) print_line(run.con, text(Text::kNoFunction));
  fidx_rewind(run.files.functions);
  fc.at_valid = next_chosen(g, fc.at_entry);
  return count;
}

void fn_draw_one(Generation& g, const FunctionEntry& e) {
  FunctionChoice& fc = g.fn;
  fc.one = true;
  fc.at_entry = e;
  // the page shows the doc comment above the picture and in the source
  fc.at_entry.doc_pos = -1;
  fc.at_valid = true;
  fc.widest = width_of(g.run.settings, e.n_indent, e.n_block, e.n_empty);
  fc.header_open = false;
}

void fn_rewind(Generation& g) {
  FunctionChoice& fc = g.fn;
  fc.header_open = false;
  if (fc.one) {
    fc.at_valid = true;
  } else if (!fc.chosen.empty()) {
    fidx_rewind(g.run.files.functions);
    fc.at_valid = next_chosen(g, fc.at_entry);
  }
}

bool fn_one_done(const FunctionChoice& fc) { return fc.one && !fc.at_valid; }

void fn_drawing_width(const FunctionChoice& fc, int64_t& width) {
  if (!fc.chosen.empty() || fc.one) width = fc.widest;
}

bool fn_take_record(Generation& g, int64_t at) {
  FunctionChoice& fc = g.fn;
  FunctionEntry& at_entry = fc.at_entry;
  if (fc.chosen.empty() && !fc.one) return true;
  int64_t record = at - kHeaderSize;
  while (fc.at_valid && record >= at_entry.end_pos) fc.at_valid = next_chosen(g, at_entry);
  if (!fc.at_valid) return false;
  if (record >= at_entry.begin_pos) {
    header_flush(g);
    return true;
  }
  // the header is drawn with its doc comment
  int64_t from = at_entry.doc_pos >= 0 ? at_entry.doc_pos : at_entry.header_pos;
  const Workfile& w = g.run.files.workfile;
  bool text = w.rec_type == kRecText || w.rec_type == kRecTextMore;
  if (text && at + w.rec_len > from) {
    int64_t cut = std::max<int64_t>(0, from - at);
    // a line feed dropped at the start of this record belongs to the header
    if (at == at_entry.dropped_pos) header_put(g, "\n", 1);
    header_put(g, g.run.ctx.line_buf + cut, w.rec_len - cut);
  }
  return false;
}

void fn_reset(FunctionChoice& fc) { fc = FunctionChoice{}; }

}  // namespace kelt
