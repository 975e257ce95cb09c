/*
 * Cuts a slash-separated path into its leading directories and fills one template fragment for
 * each, with the current page as the last, differently styled step.
 */
#include "site/breadcrumb.h"

#include "site/html.h"
#include "site/site_paths.h"
#include "site/template.h"

namespace kelt {

std::string dir_page_of(const std::string& dir) {
  return dir.empty() ? "index.html" : dir + "/index.html";
}

void put_breadcrumb(std::string& out, const std::string& site, const std::string& rel,
                    const std::string& page, const std::string& root) {
  auto step = [&](const char* kind, const std::string& name, const std::string& to) {
    put_template(out, fragment(kind), {{"href", html(url_path(root + to))}, {"name", html(name)}});
  };
  out += fragment("crumbs-open");
  step(rel.empty() ? "crumb-here" : "crumb", site, dir_page_of(""));
  size_t at = 0;
  // For "kernel/sched/core.c", kernel leads to kernel/index.html and sched to
  // kernel/sched/index.html; at then stands on core.c for the last step.
  for (size_t slash; (slash = rel.find('/', at)) != std::string::npos; at = slash + 1)
    step("crumb", rel.substr(at, slash - at), dir_page_of(rel.substr(0, slash)));
  if (!rel.empty()) step("crumb-here", rel.substr(at), page);
  out += fragment("crumbs-close");
}

}  // namespace kelt
