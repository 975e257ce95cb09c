#include "generate/function_pictures.h"

#include "generate/functions.h"
#include "generate/generate.h"
#include "generate/svg_writer.h"
#include "base/context.h"
#include "base/settings.h"
#include "workfile/function_index.h"
#include "workfile/line_map.h"

namespace kelt {
namespace {

// The drawing of the whole file keeps its own sizes for the page split. The
// text drawing of a function alone is laid out for its picture's geometry,
// but not written.
class WholeDrawing {
 public:
  explicit WholeDrawing(Generation& g)
      : g_(g),
        page_count_(g.run.ctx.page_count),
        line_len_(g.canvas.line_len),
        file_lines_(g.canvas.file_lines),
        run_status_(g.run.ctx.run_status) {
    g.canvas.written = false;
  }
  WholeDrawing(const WholeDrawing&) = delete;
  WholeDrawing& operator=(const WholeDrawing&) = delete;
  ~WholeDrawing() {
    g_.run.ctx.page_count = page_count_;
    g_.canvas.line_len = line_len_;
    g_.canvas.file_lines = file_lines_;
    g_.canvas.written = true;
    g_.run.ctx.run_status = run_status_;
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
  fn_draw_one(g, e);
  picture_to(g, name);
  g.run.ctx.run_status = 0;
  gen_run_from(g, from);
}

// The entry as the picture shows it; lines as the source has them (the scan
// counts the pieces of long lines).
FunctionPicture picture_of(Run& run, const FunctionEntry& e) {
  FunctionPicture f;
  f.name = e.name;
  f.line = lmap_line(run.files.lines, e.header_pos);
  f.end_line = e.closed ? lmap_line(run.files.lines, e.end_pos - 1) : e.end_line;
  f.closed = e.closed;
  f.unread = e.unread;
  if (e.closed) {
    f.width = width_of(run.settings, e.n_indent, e.n_block, e.n_empty);
    f.pages = pages_for(run.settings, f.width);
  }
  return f;
}

}  // namespace

std::vector<FunctionPicture> draw_function_pictures(
    Generation& g, const std::function<std::string()>& picture_dir) {
  Run& run = g.run;
  std::vector<FunctionPicture> drawn;
  // a file left open draws the functions that closed
  bool drawable = run.ctx.run_status == 0 || run.ctx.run_status == kStatusOpen;
  if (!drawable || !fidx_is_open(run.files.functions)) return drawn;
  std::string dir = picture_dir();
  WholeDrawing whole(g);
  fidx_rewind(run.files.functions);
  FunctionEntry e;
  int64_t from = 0;  // the first record that the next function's drawing reads
  while (fidx_next(run.files.functions, e)) {
    FunctionPicture f = picture_of(run, e);
    if (f.width > 0) {
      f.picture = dir + "/f" + std::to_string(drawn.size()) + ".svg";
      draw_alone(g, e, from, f.picture);
    }
    if (e.closed) from = e.end_pos;
    drawn.push_back(std::move(f));
  }
  fn_reset(g.fn);
  return drawn;
}

}  // namespace kelt
