/*
 * Builds the index page from front to back: each step appends to the one PageFile, so the order of
 * the calls is the order on the page, and false comes only from opening or closing it.
 */
#include "site/site_index.h"

#include "site/breadcrumb.h"
#include "site/complex_page.h"
#include "site/dir_pages.h"
#include "site/html.h"
#include "site/page_file.h"
#include "site/site_changes.h"
#include "site/source_page.h"
#include "site/template.h"

namespace kelt {

bool write_site_index(const SiteState& st, const std::string& file, const DirListing& root,
                      const std::string& site, const std::string& options) {
  PageFile page;
  if (!page.open(st, file)) return false;
  std::string& out = page.out();
  put_page_start(out, site + " \u2013 structograms", "", site);
  put_breadcrumb(out, site, "", "index.html", "");
  put_template(out, fragment("index-head"), {{"site", html(site)}, {"options", html(options)}});
  put_totals(out, root.totals);
  out += fragment("totals-tail");
  // A site without functions gets no link to the most complex ones.
  if (root.totals.functions > 0)
    put_template(out, fragment("complex-link"), {{"href", html(url_path(kComplexPage))}});
  // Appended without a test, since it is empty when there is no changes page.
  out += changes_link(st);
  put_dir_body(st, page, root);
  put_page_end(out);
  return page.close();
}

}  // namespace kelt
