/*
 * Turns st.changes into links and a page of the site. The mark and the link are empty strings
 * where there is nothing to show. Marks point at anchors in the page that write_changes_page()
 * copies into dir, so the values in st.changes.changed must match that page's anchors.
 */
#include "site/site_changes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "site/html.h"
#include "site/page_file.h"
#include "site/template.h"

namespace kelt {

std::string changed_mark(const SiteState& st, const std::string& rel, const std::string& name,
                         const std::string& root) {
  auto source = st.changes.changed.find(rel);
  if (source == st.changes.changed.end()) return "";
  auto f = source->second.find(name);
  if (f == source->second.end()) return "";
  std::string out;
  put_template(out, fragment("changed-mark"),
               {{"href", html(url_path(root + kChangesPage)) + '#' + html(f->second)},
                {"rev", html(st.changes.rev)}});
  return out;
}

std::string changes_link(const SiteState& st) {
  if (st.changes.rev.empty()) return "";
  std::string out;
  put_template(out, fragment("changes-link"),
               {{"href", html(url_path(kChangesPage))}, {"rev", html(st.changes.rev)}});
  return out;
}

bool write_changes_page(const SiteState& st, const std::string& dir) {
  std::string file = dir + '/' + kChangesPage;
  if (st.changes.page.empty()) {
    struct stat s;
    // lstat() does not follow a link, so only a regular file is removed.
    if (::lstat(file.c_str(), &s) == 0 && S_ISREG(s.st_mode)) ::unlink(file.c_str());
    return true;
  }
  std::ifstream in(st.changes.page, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Reading through rdbuf() leaves the state of in alone, so reaching the end of the file does not
  // make good() false, while a failed open does.
  return in.good() && write_if_changed(st, file, bytes.str());
}

}  // namespace kelt
