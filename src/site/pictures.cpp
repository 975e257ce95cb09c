#include "site/pictures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/exit_codes.h"
#include "generate/functions.h"
#include "generate/generate.h"
#include "generate/svg_writer.h"
#include "run/context.h"
#include "run/messages.h"
#include "run/settings.h"
#include "site/site_paths.h"
#include "site/site_run.h"
#include "site/source_draw.h"
#include "tree/stop_signals.h"
#include "workfile/function_index.h"
#include "workfile/line_map.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

std::vector<DrawnFunction> functions;
std::string picture_dir;

// The text drawing of a function alone is not kept: it goes to an unnamed
// scratch file, emptied after each function.
struct Scratch {
  std::FILE* file = std::tmpfile();
  ~Scratch() {
    if (file != nullptr) std::fclose(file);
  }
};

// The drawing of the whole file keeps its own sizes for the page split.
struct WholeDrawing {
  int64_t page_count = ctx.page_count;
  int64_t line_len = ctx.line_len;
  int64_t file_lines = ctx.file_lines;
  int nas_handle = ctx.nas_handle;
  uint8_t run_status = ctx.run_status;
  ~WholeDrawing() {
    ctx.page_count = page_count;
    ctx.line_len = line_len;
    ctx.file_lines = file_lines;
    ctx.nas_handle = nas_handle;
    ctx.run_status = run_status;
    picture_to("");
  }
};

void draw_alone(const FunctionEntry& e, int64_t from, const std::string& name, int scratch) {
  fn_draw_one(e);
  picture_to(name);
  ctx.nas_handle = scratch;
  ctx.run_status = 0;
  gen_run_from(from);
  if (::ftruncate(scratch, 0) != 0) fatal_sys_error("write", kExitFatal);
}

}  // namespace

std::vector<DrawnFunction>& drawn_functions() { return functions; }

void site_pictures() {
  functions.clear();
  // a file left open draws the functions that closed
  bool drawable = ctx.run_status == 0 || ctx.run_status == kStatusOpen;
  if (!site_on() || !drawable || !fidx_is_open()) return;
  Scratch scratch;
  if (scratch.file == nullptr) fatal_sys_error("tmpfile", kExitFatal);
  // inside the run's private directory, which goes with the run
  picture_dir = site_run_state.records + "/p" + std::to_string(::getpid());
  if (::mkdir(picture_dir.c_str(), 0700) != 0) fatal_sys_error("mkdir", kExitFatal);
  remove_on_stop(picture_dir.c_str());
  WholeDrawing whole;
  fidx_rewind();
  FunctionEntry e;
  int64_t from = 0;  // the first record that the next function's drawing reads
  while (fidx_next(e)) {
    DrawnFunction d;
    d.f.name = e.name;
    // the line as the source has it (the scan counts the pieces of long lines)
    d.f.line = lmap_line(e.header_pos);
    d.f.width = e.closed   ? width_of(e.n_indent, e.n_block, e.n_empty)
                : e.unread ? kWidthUnread
                           : kWidthOpen;
    d.f.pages = e.closed ? pages_for(d.f.width) : 0;
    d.end_line = e.closed ? lmap_line(e.end_pos - 1) : e.end_line;
    if (d.f.width > 0) {
      d.picture = picture_dir + "/f" + std::to_string(functions.size()) + ".svg";
      draw_alone(e, from, d.picture, ::fileno(scratch.file));
    }
    if (e.closed) from = e.end_pos;
    functions.push_back(std::move(d));
  }
  fn_reset();
}

void remove_pictures() {
  for (const DrawnFunction& d : functions) {
    if (!d.picture.empty()) ::unlink(d.picture.c_str());
  }
  if (!picture_dir.empty()) {
    keep_on_stop(picture_dir.c_str());
    ::rmdir(picture_dir.c_str());
  }
  picture_dir.clear();
  functions.clear();
}

}  // namespace kelt
