#include "site/pictures.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/exit_codes.h"
#include "generate/functions.h"
#include "generate/generate.h"
#include "generate/svg_writer.h"
#include "base/context.h"
#include "base/messages.h"
#include "base/settings.h"
#include "site/site_paths.h"
#include "site/site_run.h"
#include "site/source_draw.h"
#include "tree/stop_signals.h"
#include "workfile/function_index.h"
#include "workfile/line_map.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

// The drawing of the whole file keeps its own sizes for the page split. The
// text drawing of a function alone is laid out for its picture's geometry,
// but not written.
class WholeDrawing {
 public:
  explicit WholeDrawing(Generation& g)
      : g_(g),
        page_count_(ctx.page_count),
        line_len_(g.canvas.line_len),
        file_lines_(g.canvas.file_lines),
        run_status_(ctx.run_status) {
    g.canvas.written = false;
  }
  WholeDrawing(const WholeDrawing&) = delete;
  WholeDrawing& operator=(const WholeDrawing&) = delete;
  ~WholeDrawing() {
    ctx.page_count = page_count_;
    g_.canvas.line_len = line_len_;
    g_.canvas.file_lines = file_lines_;
    g_.canvas.written = true;
    ctx.run_status = run_status_;
    picture_to(g_, "");
  }

 private:
  Generation& g_;
  int64_t page_count_;
  int64_t line_len_;
  int64_t file_lines_;
  uint8_t run_status_;
};

void draw_alone(Generation& g, const FunctionEntry& e, int64_t from, const std::string& name) {
  fn_draw_one(g.fn, e);
  picture_to(g, name);
  ctx.run_status = 0;
  gen_run_from(g, from);
}

}  // namespace

void site_pictures(Generation& g, SitePictures& p) {
  p.functions.clear();
  // a file left open draws the functions that closed
  bool drawable = ctx.run_status == 0 || ctx.run_status == kStatusOpen;
  if (!site_on() || !drawable || !fidx_is_open()) return;
  // inside the run's private directory, which goes with the run
  p.dir = site_run_state.records + "/p" + std::to_string(::getpid());
  if (::mkdir(p.dir.c_str(), 0700) != 0) fatal_sys_error("mkdir", kExitFatal);
  remove_on_stop(p.dir.c_str());
  WholeDrawing whole(g);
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
      d.picture = p.dir + "/f" + std::to_string(p.functions.size()) + ".svg";
      draw_alone(g, e, from, d.picture);
    }
    if (e.closed) from = e.end_pos;
    p.functions.push_back(std::move(d));
  }
  fn_reset(g.fn);
}

void remove_pictures(SitePictures& p) {
  for (const DrawnFunction& d : p.functions) {
    if (!d.picture.empty()) ::unlink(d.picture.c_str());
  }
  if (!p.dir.empty()) {
    keep_on_stop(p.dir.c_str());
    ::rmdir(p.dir.c_str());
  }
  p.dir.clear();
  p.functions.clear();
}

SitePictures& legacy_site_pictures() {
  static SitePictures pictures;
  return pictures;
}

void site_pictures() { site_pictures(legacy_generation(), legacy_site_pictures()); }
std::vector<DrawnFunction>& drawn_functions() { return legacy_site_pictures().functions; }
void remove_pictures() { remove_pictures(legacy_site_pictures()); }

}  // namespace kelt
