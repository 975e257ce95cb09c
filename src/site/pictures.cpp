/*
 * Carries one source's pictures from the engine to the site and cleans up after them. SitePictures
 * is the shared state: the function from picture_dir_for() sets dir, keep_pictures() fills
 * functions, and remove_pictures() needs both to find what to delete.
 */
#include "site/pictures.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/exit_codes.h"
#include "tree/stop_signals.h"

namespace kelt {
namespace {

// As the site keeps it: a function without a width keeps the cause.
DrawnFunction site_function(FunctionPicture&& f) {
  DrawnFunction d;
  d.f.name = std::move(f.name);
  d.f.line = f.line;
  d.f.width = f.closed ? f.width : f.unread ? kWidthUnread : kWidthOpen;
  d.f.pages = f.pages;
  d.end_line = f.end_line;
  d.picture = std::move(f.picture);
  return d;
}

}  // namespace

std::function<std::string()> picture_dir_for(const SiteState& st, Console& con, SitePictures& p) {
  // Holds references, so st, con and p must outlive the returned function.
  return [&st, &con, &p] {
    p.dir = st.run.records + "/p" + std::to_string(::getpid());
    if (::mkdir(p.dir.c_str(), 0700) != 0) fatal_sys_error(con, "mkdir", kExitFatal);
    remove_on_stop(p.dir.c_str());
    return p.dir;
  };
}

void keep_pictures(SitePictures& p, std::vector<FunctionPicture>&& drawn,
                   const std::vector<FunctionMeasure>& measures) {
  p.functions.clear();
  for (FunctionPicture& f : drawn) p.functions.push_back(site_function(std::move(f)));
  // Measures belong to functions by position alone, so with a different count none is set.
  if (measures.size() != p.functions.size()) return;
  for (size_t i = 0; i < measures.size(); ++i) {
    SiteFunction& f = p.functions[i].f;
    f.lines = measures[i].lines;
    f.depth = measures[i].depth;
    f.decisions = measures[i].decisions;
  }
}

void remove_pictures(SitePictures& p) {
  // rmdir() removes only an empty directory, so the pictures have to go first.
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

}  // namespace kelt
