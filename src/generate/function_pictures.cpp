#include "generate/function_pictures.h"

#include "generate/functions.h"
#include "generate/generate.h"
#include "generate/reading_picture.h"
#include "generate/svg_writer.h"
#include "base/context.h"
#include "base/settings.h"
#include "workfile/function_index.h"
#include "workfile/line_map.h"

namespace kelt {
namespace {

void draw_alone(Generation& g, const FunctionEntry& e, int64_t from, const std::string& name) {
  fn_draw_one(g, e);
  picture_to(g, name);
  g.run.ctx.run_status = 0;
  if (!g.run.opt.page_picture) {
    draw_reading_picture(g, from);
    return;
  }
  // -G: the text drawing of the function, laid out but not written, gives the picture its columns
  PictureOnly alone(g);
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
  picture_to(g, "");
  return drawn;
}

}  // namespace kelt
