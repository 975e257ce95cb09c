#include "site/pictures.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "generate/function_pictures.h"
#include "site/site_run.h"
#include "site/site_state.h"
#include "site/source_record.h"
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

void site_pictures(const SiteState& st, Generation& g, SitePictures& p) {
  p.functions.clear();
  if (!site_on(st)) return;
  // inside the run's private directory, which goes with the run
  auto make_dir = [&] {
    p.dir = st.run.records + "/p" + std::to_string(::getpid());
    if (::mkdir(p.dir.c_str(), 0700) != 0) fatal_sys_error(g.run.con, "mkdir", kExitFatal);
    remove_on_stop(p.dir.c_str());
    return p.dir;
  };
  for (FunctionPicture& f : draw_function_pictures(g, make_dir))
    p.functions.push_back(site_function(std::move(f)));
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

void site_pictures() { site_pictures(legacy_site(), legacy_generation(), legacy_site_pictures()); }
std::vector<DrawnFunction>& drawn_functions() { return legacy_site_pictures().functions; }
void remove_pictures() { remove_pictures(legacy_site_pictures()); }

}  // namespace kelt
