// The order of a run: context, source, workfile, analysis, output file,
// generation, clean-up, page splitting, result line.
#include "engine/driver.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "analysis/analyse.h"
#include "analysis/function_scan.h"
#include "generate/functions.h"
#include "generate/generate.h"
#include "base/context.h"
#include "base/messages.h"
#include "base/names.h"
#include "generate/page_split.h"
#include "files/run_files.h"
#include "files/same_file.h"
#include "base/settings.h"
#include "site/pictures.h"
#include "site/site_run.h"
#include "workfile/comment_map.h"
#include "workfile/line_map.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

// a run that wrote no drawing
constexpr int kExitNoFile = 2;  // a file could not be opened or created
constexpr int kExitNoStructure = 3;
constexpr int kExitOpen = 4;  // a structure was left open

// fopen succeeds on a directory here; reading it is what fails, so refuse
// it at once as a source that cannot be opened.
FILE* open_source() {
  FILE* f = std::fopen(ctx.src_name.c_str(), "r");
  if (f == nullptr) return nullptr;
  struct stat st;
  if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

}  // namespace

int open_run_files() {
  ctx_init();
  if (ctx.run_status != 0) return 1;

  ctx.src_file = open_source();
  if (ctx.src_file == nullptr) {
    print_sys_error("fopen");
    print_err(kErrSourceOpen);
    return kExitNoFile;
  }

  if (!make_output_dirs()) {
    print_err(kErrOutput);
    return kExitNoFile;
  }
  // the workfile goes with the output
  make_name(ctx.nas_name, settings.name_table[kExtNas]);
  return open_workfile() ? 0 : kExitNoFile;
}

int run_driver() {
  if (int code = open_run_files(); code != 0) return code;

  // the analysis's console lines come after the records it wrote before them
  // the site draws every function alone and marks the source lines of the texts
  if (fn_wanted() || site_on()) fscan_start();
  if (site_on()) lmap_open();
  // the picture sets the comments apart
  if (ctx.out_flags & kPicture) cmap_open();
  set_console_sync(wrk_drain);
  src_analyse();
  set_console_sync(nullptr);
  std::fclose(ctx.src_file);
  ctx.src_file = nullptr;
  if (ctx.run_status != 0) {
    // the functions of a file left open are listed and shown all the same
    if (fn_listing()) fn_prepare();
    site_pictures();
    close_workfile(true);
    return kExitOpen;
  }

  // -l lists instead of drawing; -f draws nothing when no name is found
  if (fn_wanted()) {
    int64_t found = fn_prepare();
    if (fn_listing() || found == 0) {
      close_workfile((ctx.out_flags & kKeepWorkfile) == 0);
      ctx.run_status |= kStatusEnded;
      return found == 0 ? kExitNoStructure : 0;
    }
  }

  // a derived name that leads to a file of the run would truncate it
  bool clash = same_file(ctx.nas_name, ctx.src_name) || same_file(ctx.nas_name, ctx.wrk_name);
  if (!open_output(clash)) return kExitNoFile;

  gen_run();
  site_pictures();
  close_workfile((ctx.out_flags & kKeepWorkfile) == 0);
  // the output stays taken until its pages are written too
  if (ctx.run_status == 0 && ctx.page_count >= 2 && ctx.page_count <= 10) {
    print_fmt(msg_text(kMsgPages), static_cast<int>(ctx.page_count));
    page_split();
  }
  close_output();
  if (ctx.run_status != 0) return kExitNoStructure;
  print_fmt(msg_text(kMsgGenerated), ctx.nas_name.c_str());
  ctx.run_status |= kStatusEnded;
  return 0;
}

}  // namespace kelt
