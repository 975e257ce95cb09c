// The order of one source's drawing.
#include "engine/driver.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "analysis/analyse.h"
#include "analysis/analysis_state.h"
#include "analysis/function_scan.h"
#include "base/context.h"
#include "base/exit_codes.h"
#include "base/failure.h"
#include "base/names.h"
#include "base/settings.h"
#include "engine/run_end.h"
#include "files/run_files.h"
#include "files/same_file.h"
#include "generate/function_measures.h"
#include "generate/functions.h"
#include "generate/generate.h"
#include "generate/generation_state.h"
#include "generate/page_split.h"
#include "generate/reading_picture.h"
#include "workfile/comment_map.h"
#include "workfile/line_map.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

// fopen succeeds on a directory here; reading it is what fails, so refuse
// it at once as a source that cannot be opened.
FILE* open_source(const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "r");
  if (f == nullptr) return nullptr;
  struct stat st;
  if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

// The analysis, with the maps that the outputs asked for; the source is
// closed after it.
void analyse_source(Run& run, Analysis& a, Generation& g) {
  // the site draws every function alone and marks the source lines of the texts
  if (fn_wanted(g.fn) || run.opt.site) fscan_start(a);
  if (run.opt.site) lmap_open(run.files.lines);
  // the picture sets the comments apart
  if (run.ctx.out_flags & kPicture) cmap_open(run.files.comments);
  // the analysis's console lines come after the records it wrote before them
  Workfile& w = run.files.workfile;
  set_console_sync(run.con, [&w] { wrk_drain(w); });
  src_analyse(a);
  set_console_sync(run.con, nullptr);
  std::fclose(run.ctx.src_file);
  run.ctx.src_file = nullptr;
}

void close_workfile_unless_kept(Run& run) {
  close_workfile(run, (run.ctx.out_flags & kKeepWorkfile) == 0);
}

// The site's pictures of every function, drawn from the workfile still open.
void draw_pictures(Generation& g, const SourceRequest& req, Outcome& out) {
  if (!req.picture_dir) return;
  out.pictures = draw_function_pictures(g, req.picture_dir);
  if (!out.pictures.empty()) out.measures = measure_functions(g.run);
}

// The drawing of a site that keeps no drawings: laid out as it is written,
// for its outcome and the pictures of its functions, but neither its text
// nor its whole picture goes anywhere.
class UnwrittenDrawing {
 public:
  UnwrittenDrawing(Run& run, Generation& g) : run_(run), g_(g), flags_(run.ctx.out_flags) {
    run.ctx.out_flags &= static_cast<uint8_t>(~kPicture);
    g.canvas.written = false;
  }
  UnwrittenDrawing(const UnwrittenDrawing&) = delete;
  UnwrittenDrawing& operator=(const UnwrittenDrawing&) = delete;
  ~UnwrittenDrawing() {
    run_.ctx.out_flags = flags_;
    g_.canvas.written = true;
  }

 private:
  Run& run_;
  Generation& g_;
  uint8_t flags_;
};

void draw_unwritten(Run& run, Generation& g) {
  UnwrittenDrawing unwritten(run, g);
  gen_run(g);
}

// The drawing from the workfile into the output, its pages and its result
// line; a site without --site-files has no output.
int generate_output(Run& run, Generation& g, const SourceRequest& req, Outcome& out) {
  bool kept = !run.opt.site || run.opt.site_files;
  // a derived name that leads to a file of the run would truncate it
  bool clash = kept && (same_file(run.ctx.nas_name, run.ctx.src_name) ||
                        same_file(run.ctx.nas_name, run.ctx.wrk_name));
  if (kept && !open_output(run, clash)) return kExitNoFile;

  if (kept) gen_run(g);
  else draw_unwritten(run, g);
  // the picture in the reading layout is drawn alone, behind the text drawing
  if (kept && (run.ctx.out_flags & kPicture) && !run.opt.page_picture && run.ctx.run_status == 0)
    draw_reading_picture(g, 0);
  draw_pictures(g, req, out);
  close_workfile_unless_kept(run);
  // the output stays taken until its pages are written too
  if (run.ctx.run_status == 0 && run.ctx.page_count >= 2 && run.ctx.page_count <= 10) {
    print_fmt(run.con, msg_text(run.con, kMsgPages), static_cast<int>(run.ctx.page_count));
    if (kept) page_split(g);
  }
  if (kept) close_output(run);
  if (run.ctx.run_status != 0) return kExitNoStructure;
  if (kept) print_fmt(run.con, msg_text(run.con, kMsgGenerated), run.ctx.nas_name.c_str());
  run.ctx.run_status |= kStatusEnded;
  return 0;
}

}  // namespace

int open_run_files(Run& run) {
  if (ctx_init(run) != 0) return 1;

  run.ctx.src_file = open_source(run.ctx.src_name);
  if (run.ctx.src_file == nullptr) {
    print_sys_error(run.con, "fopen");
    print_err(run.con, kErrSourceOpen);
    return kExitNoFile;
  }

  if (!make_output_dirs(run.con, run.opt.output_dir, run.ctx.src_name)) {
    print_err(run.con, kErrOutput);
    return kExitNoFile;
  }
  // the workfile goes with the output
  run.ctx.nas_name = make_name(run.opt.output_dir, run.files.whole_stem, run.ctx.src_name,
                               run.settings.name_table[kExtNas]);
  return open_workfile(run, run.opt.output_dir, run.opt.list_only) ? 0 : kExitNoFile;
}

int run_driver(Run& run, Analysis& a, Generation& g, const SourceRequest& req, Outcome& out) {
  if (int code = open_run_files(run); code != 0) return code;
  analyse_source(run, a, g);
  if (run.ctx.run_status != 0) {
    // the functions of a file left open are listed and shown all the same
    if (fn_listing(g.fn)) fn_prepare(g);
    draw_pictures(g, req, out);
    close_workfile(run, true);
    return kExitOpen;
  }

  // -l lists instead of drawing; -f draws nothing when no name is found
  if (fn_wanted(g.fn)) {
    int64_t found = fn_prepare(g);
    if (fn_listing(g.fn) || found == 0) {
      close_workfile_unless_kept(run);
      run.ctx.run_status |= kStatusEnded;
      return found == 0 ? kExitNoStructure : 0;
    }
  }
  return generate_output(run, g, req, out);
}

namespace {

// The parts of the source's run, made here and ended here: a failure inside
// unwinds through their ends, and a second drawing finds nothing of this one.
// The files, the analysis and the generation hold their buffers in them
// (the canvas's alone is a megabyte): they are made on the heap, not the
// stack, whose size a user may have limited.
int draw_with_parts(const Options& opt, Console& con, const SourceRequest& req, Outcome& out) {
  Settings settings = settings_for(opt);
  RunCtx ctx;
  set_option_flags(ctx, opt);
  ctx.src_name = req.path;
  auto files = std::make_unique<RunFiles>(con, settings);
  files->whole_stem = req.whole_stem;
  Run run{opt, settings, con, ctx, *files};
  RunEnd end(run);
  auto a = std::make_unique<Analysis>(run);
  if (opt.modern) syn_use_modern(*a);
  auto g = std::make_unique<Generation>(run);
  for (const std::string& list : opt.function_lists) fn_choose(g->fn, list.c_str());
  if (opt.list_only) fn_list_only(g->fn);
  int code = run_driver(run, *a, *g, req, out);
  out.run_status = ctx.run_status;
  return code;
}

}  // namespace

Outcome draw_one_source(const Options& opt, Console& con, const SourceRequest& req) {
  if (!opt.quiet) print_msg(con, kMsgStart);
  Outcome out;
  try {
    out.exit_code = draw_with_parts(opt, con, req, out);
  } catch (const RunFailure& failure) {
    // the failure's lines are printed, and the run's parts ended on the way
    // out: it ends the drawing with no line of its end
    return {failure.exit_code, 0, true, {}, {}};
  }
  if (!opt.quiet) print_msg(con, out.run_status == kStatusEnded ? kMsgNormalEnd : kMsgAbnormal);
  return out;
}

}  // namespace kelt
