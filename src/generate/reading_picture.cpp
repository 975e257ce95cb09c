/*
 * Runs the generation twice over the same records: first with the measuring writer attached, then
 * with the functions and the measured widths rewound, so that the second run meets the same boxes
 * in the same order. A PictureOnly object spans both runs and puts back the counters they change.
 */
#include "generate/reading_picture.h"

#include "generate/canvas.h"
#include "generate/functions.h"
#include "generate/generate.h"
#include "generate/measure.h"
#include "base/context.h"

namespace kelt {

PictureOnly::PictureOnly(Generation& g)
    : g_(g),
      page_count_(g.run.ctx.page_count),
      line_len_(g.canvas.line_len),
      file_lines_(g.canvas.file_lines),
      run_status_(g.run.ctx.run_status) {
  g.canvas.written = false;
}

PictureOnly::~PictureOnly() {
  g_.run.ctx.page_count = page_count_;
  g_.canvas.line_len = line_len_;
  g_.canvas.file_lines = file_lines_;
  g_.canvas.written = true;
  g_.run.ctx.run_status = run_status_;
  g_.layout = Layout::kPage;
  g_.writers = {&text_drawing(), nullptr};
}

void draw_reading_picture(Generation& g, int64_t from) {
  PictureOnly alone(g);
  uint8_t status = g.run.ctx.run_status;
  g.layout = Layout::kMeasure;
  g.writers = {&line_count_drawing(), &measure_drawing()};
  fn_rewind(g);
  gen_run_from(g, from);
  // Cleared so the second run no longer measures; picture_begin puts the picture's writer into
  // this slot.
  g.writers[1] = nullptr;
  g.run.ctx.run_status = status;
  g.layout = Layout::kReading;
  measure_of(g).widths.rewind();
  fn_rewind(g);
  gen_run_from(g, from);
}

}  // namespace kelt
