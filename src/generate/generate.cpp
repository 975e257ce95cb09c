#include "generate/generate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/syntax_graph.h"
#include "base/exit_codes.h"
#include "base/failure.h"
#include "generate/canvas.h"
#include "generate/cells.h"
#include "generate/placement.h"
#include "generate/measure.h"
#include "generate/svg_writer.h"
#include "generate/column_stack.h"
#include "generate/functions.h"
#include "generate/headers.h"
#include "base/context.h"
#include "base/messages.h"
#include "files/run_files.h"
#include "base/settings.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

using Action = void (*)(Generation&);

// The layout of a structure-begin record, by the id of its node.
struct StructLayout {
  uint8_t id;
  Action layout;
};

constexpr StructLayout kStructLayouts[] = {
    {11, open_block},        {31, open_block},       // block_beg; block ends
    {12, open_branch_box},   {13, open_branch_box},  // kw_if, kw_switch
    {14, open_loop_box},     {15, open_loop_box},    // kw_for; kw_while, loop_beg
    {16, open_do_box},       {17, open_macro_box},   // doloop_beg; macro_beg
    {21, open_then_column},                          // then_form
    {22, open_else_column},  {23, open_else_column},  // kw_else, kw_elsif
    {25, open_case_column},  {26, open_case_column},  // kw_case, kw_default
};

// What a structure-element record does, by its kind.
struct ElementAction {
  uint8_t kind;
  Action act;
};

constexpr ElementAction kElementActions[] = {
    {kElemEnd, box_pop},
    {kElemBody, open_loop_frame},
    {kElemDoWhile, close_loop_frame},
};

void place_text(Generation& g) {
  draw(g, &Drawing::text_begin);
  put_text_records(g, 0);
  draw(g, &Drawing::text_end);
}

// The handler of each record type.
struct RecordAction {
  uint8_t type;
  Action act;
};

constexpr RecordAction kRecordActions[] = {
    {kRecText, place_text},
    {kRecTextMore, place_text},
    {kRecStruct, gen_struct},
    {kRecElement, gen_element},
};

[[noreturn]] void internal_error(const char* text) {
  std::fputs(text, stdout);
  fail_run(kExitFatal);
}

char* alloc_line(Generation& g) {
  char* line = static_cast<char*>(std::malloc(static_cast<size_t>(g.canvas.line_len) + 1));
  if (line == nullptr) {
    g.run.ctx.run_status = kStatusNoMemory;
    print_fmt(g.run.con, err_text(g.run.con, kErrAlloc), "malloc", 0);
    fail_run(kExitFatal);
  }
  return line;
}

// The frame line of the empty drawing: margin, left border, blanks, then the
// line end with the right border.
void build_frame_line(Generation& g) {
  const Settings& s = g.run.settings;
  Canvas& c = g.canvas;
  c.frame_line = alloc_line(g);
  std::memset(c.frame_line, ' ', static_cast<size_t>(c.line_len));
  c.frame_line[s.margin_left] = s.ch_vert;
  std::memcpy(c.frame_line + s.margin_left + g.stack.root.width, line_end(s), std::strlen(line_end(s)));
  c.frame_line[c.line_len] = '\0';
}

// The reading layout: the picture is one page as wide as the measure found
// its contents need.
void size_to_measure(Generation& g) {
  const Settings& s = g.run.settings;
  BoxEntry& root = g.stack.root;
  root.width = std::max<int64_t>(measure_of(g).root_width, s.text_indent + s.text_gap + 1);
  g.run.ctx.page_count = 1;
  g.canvas.line_len = root.width + s.margin_left + s.margin_right;
}

void dispatch_record(Generation& g) {
  for (const RecordAction& r : kRecordActions) {
    if (r.type == g.run.files.workfile.rec_type) {
      r.act(g);
      return;
    }
  }
  internal_error("qxcrenas : Fehler Nummer 55\n");
}

}  // namespace

int64_t pages_for(const Settings& s, int64_t width) {
  return (width + s.margin_right + s.margin_left + s.page_width - 1) / s.page_width;
}

void gen_setup(Generation& g) {
  Run& run = g.run;
  const Settings& s = run.settings;
  Canvas& c = g.canvas;
  BoxEntry& root = g.stack.root;
  StructPayload r = decode_struct(run.ctx.line_buf);
  // computed wide: a drawing of 8192 blocks is not taken for an empty one
  int64_t width = width_of(s, r.n_indent, r.n_block, r.n_empty);
  fn_drawing_width(g.fn, width);
  if (width == 0) {
    print_err(run.con, kErrNoStructure);
    run.ctx.run_status = kStatusEnded;
    return;
  }
  run.ctx.page_count = pages_for(s, width);
  c.line_len = int64_t{s.page_width} * run.ctx.page_count;
  root.width = c.line_len - s.margin_left - s.margin_right;
  root.left = s.margin_left;
  if (rules_of(g.layout).measured) size_to_measure(g);
  set_text_area(s, root);
  build_frame_line(g);
  c.work_line = alloc_line(g);
  if (g.layout == Layout::kMeasure) measure_start(g);
}

void gen_struct(Generation& g) {
  const SynNode* n = node_at(decode_struct(g.run.ctx.line_buf).node);
  if (n != nullptr) {
    for (const StructLayout& l : kStructLayouts) {
      if (l.id == n->id) {
        l.layout(g);
        return;
      }
    }
  }
  internal_error("qxcrenas : Fehler Nummer 101\n");
}

void gen_element(Generation& g) {
  uint8_t kind = decode_element(g.run.ctx.line_buf).kind;
  for (const ElementAction& a : kElementActions) {
    if (a.kind == kind) {
      a.act(g);
      return;
    }
  }
  internal_error("qxcrenas : Fehler Nummer 201\n");
}

int16_t gen_run(Generation& g) { return gen_run_from(g, 0); }

// A drawing after the first starts from a new canvas: no lines, no boxes.
int16_t gen_run_from(Generation& g, int64_t from) {
  Run& run = g.run;
  Workfile& w = run.files.workfile;
  Canvas& c = g.canvas;
  std::free(c.frame_line);
  std::free(c.work_line);
  c.frame_line = c.work_line = nullptr;
  c.out_line = c.file_lines = c.out_base = 0;
  g.stack.root = BoxEntry{};
  g.stack.root.flags = BoxEntry::RULE_DUE;
  w.pos = 0;
  wrk_seek(w);
  g.stack.top = &g.stack.root;
  g.stack.limit = &g.stack.root;
  w.next_len = 0;
  wrk_read_next(w, run.ctx.line_buf);
  wrk_read_next(w, run.ctx.line_buf);
  gen_setup(g);
  if (run.ctx.run_status != 0) return 1;
  if (from > 0) {
    w.pos = from;
    wrk_seek(w);
    w.next_len = 0;
    wrk_read_next(w, run.ctx.line_buf);
  }
  picture_begin(g);
  // a drawing laid out but not written leaves the characters that the text
  // drawing kept aside for its page split as they are
  if (c.written) cells_start(g);
  c.ctl_put = run.settings.ctl_table[kCtlStart];
  c.ctl_pos = 0;
  put_control(g);
  while (w.next_type != kRecEnd && !fn_one_done(g.fn)) {
    int64_t at = w.pos;  // where the payload of the record read next starts
    wrk_read_next(w, run.ctx.line_buf);
    if (fn_take_record(g, at)) dispatch_record(g);
  }
  if (run.ctx.run_status == 0) {
    if (!(g.stack.top->flags & BoxEntry::RULED)) put_rule(g);
    c.ctl_put = run.settings.ctl_table[kCtlEnd];
    c.ctl_pos = -1;
    put_control(g);
    if (c.written) cells_finish(g, run.ctx.nas_handle, output_file_name(run).c_str());
  }
  if (g.layout == Layout::kMeasure) measure_finish(g);
  picture_end(g);
  return 0;
}

}  // namespace kelt
