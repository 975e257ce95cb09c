/*
 * Makes the index page of each directory out of the listings that for_each_dir hands over,
 * subdirectories before their parent and the root last. The root's listing goes to
 * write_site_index, any other to write_dir_page, which puts head, breadcrumb and totals before the
 * tables of put_dir_body. Text gathers in the buffer of a PageFile, and links are made relative to
 * the directory of the page being written. The first failure ends the walk.
 */
#include "site/dir_pages.h"

#include <unistd.h>

#include <array>

#include "site/breadcrumb.h"
#include "site/html.h"
#include "site/page_file.h"
#include "site/site_changes.h"
#include "site/site_dir.h"
#include "site/site_index.h"
#include "site/site_paths.h"
#include "site/source_page.h"
#include "site/template.h"

namespace kelt {
namespace {

// ORDER STATES: the labels of the totals of the sources not drawn.
constexpr std::array<const char*, kStateCount> kNotDrawnLabels = {
    "", "Left open", "Ended by an error", "Without structure", "Could not be read", "Without a page"};

void put_total(std::string& out, const char* label, size_t count) {
  put_template(out, fragment("total"), {{"label", html(label)}, {"count", std::to_string(count)}});
}

// "2 left open, 1 without structure"; empty when every file was drawn.
std::string not_drawn_text(const DirTotals& t) {
  std::string text;
  // Starts at 1, since by_state[0] counts the drawn sources.
  for (size_t s = 1; s < kStateCount; ++s) {
    if (t.by_state[s] == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(t.by_state[s]) + ' ' + kNotDrawnLabels[s];
  }
  return text;
}

// A path of the site below the directory whose page is at dir_page_of(dir),
// as that page reaches it.
std::string below(const std::string& dir, const std::string& path) {
  // The path must begin with dir and a slash, which is not checked here: for dir "kernel",
  // "kernel/sched/index.html" becomes "sched/index.html". The result is encoded for the URL first
  // and then escaped for the attribute.
  return html(url_path(dir.empty() ? path : path.substr(dir.size() + 1)));
}

void put_file(std::string& out, const SourceRecord& r, const std::string& dir,
              bool drawing_links) {
  bool drawn = r.state == SourceState::kDrawn;
  // Stays empty for a source that is not drawn or a site without drawing files. It is already
  // markup, so it enters the row below without being escaped again.
  std::string links;
  if (drawn && drawing_links) {
    put_template(links, fragment("file-links"),
                 {{"nas", below(dir, drawing_of(r.stem))}, {"svg", below(dir, picture_of(r.stem))}});
  }
  size_t n = r.functions.size();
  // a source that could not be read, or ended by an error, says why
  std::string status = state_text(r);
  // Only the first console line is shown, in parentheses after the state; the test for an empty
  // console must come before front().
  bool why = r.state == SourceState::kUnread || r.state == SourceState::kError;
  if (why && !r.console.empty()) status += " (" + r.console.front() + ")";
  // a page that could not be written is not linked
  put_template(out, fragment(r.state == SourceState::kNoPage ? "file-no-page" : "file"),
               {{"page", below(dir, r.page)},
                {"name", html(leaf_of(r.rel))},
                {"class", drawn ? "" : " kelt-failed"},
                {"status", html(status)},
                {"functions", std::to_string(n) + (n == 1 ? " function" : " functions")},
                {"links", links}});
}

// A negative measure stands for none and shows as a dash, while 0 is a real value and is printed.
std::string measure_text(int64_t n) { return n >= 0 ? std::to_string(n) : "-"; }

const char* function_state(const SiteFunction& f) {
  // A width of 0 still counts as drawn. Below that, kWidthOpen is told apart from the other
  // negative values, which all read as not read.
  return f.width >= 0 ? "drawn" : f.width == kWidthOpen ? "left open" : "not read (-m)";
}

void put_function_row(const SiteState& st, std::string& out, const SourceRecord& r,
                      const SiteFunction& f, const std::string& dir) {
  bool drawn = f.width >= 0;
  // The '#' is joined on after below has encoded the path; passed through url_path it would become
  // %23 and no longer separate the anchor.
  put_template(out, fragment("fn-row"),
               {{"href", below(dir, r.page) + '#' + html(f.anchor)},
                {"name", html(f.name)},
                {"changed", changed_mark(st, r.rel, f.name, root_of(dir_page_of(dir)))},
                {"file", html(leaf_of(r.rel))},
                {"lines", f.lines > 0 ? std::to_string(f.lines) : "-"},
                {"depth", measure_text(f.depth)},
                {"decisions", measure_text(f.decisions)},
                {"width", drawn ? std::to_string(f.width) : "-"},
                {"pages", drawn ? std::to_string(f.pages) : "-"},
                {"state", function_state(f)}});
}

void put_functions(const SiteState& st, PageFile& page, const DirListing& d) {
  std::string& out = page.out();
  // Looks for a function first, so that a directory whose own files have none gets no table head
  // without rows.
  bool any = false;
  for (const SourceRecord* r : d.files) any = any || !r->functions.empty();
  if (!any) return;
  out += fragment("fn-head");
  for (const SourceRecord* r : d.files) {
    for (const SiteFunction& f : r->functions) put_function_row(st, out, *r, f, d.rel);
    page.spill();
  }
  out += fragment("table-tail");
}

bool write_dir_page(const SiteState& st, const std::string& dir, const DirListing& d,
                    const std::string& site) {
  std::string file = dir_page_of(d.rel);
  std::string root = root_of(file);
  PageFile page;
  // The directories come first because the file is opened inside them; if they cannot be made, the
  // open is not tried.
  if (!make_dirs_for(dir, file) || !page.open(st, dir + '/' + file)) return false;
  std::string& out = page.out();
  put_page_start(out, d.rel + " \u2013 " + site, root, site);
  put_breadcrumb(out, site, d.rel, file, root);
  put_template(out, fragment("dir-head"), {{"name", html(leaf_of(d.rel))}});
  put_totals(out, d.totals);
  out += fragment("totals-tail");
  put_dir_body(st, page, d);
  put_page_end(out);
  return page.close();
}

}  // namespace

// Files, functions and drawn sources are listed even when 0, the other states only when they
// occur. Three files, two drawn and one left open, give four items if nothing else is counted.
void put_totals(std::string& out, const DirTotals& t) {
  put_total(out, "Files", t.files);
  put_total(out, "Functions", t.functions);
  put_total(out, "Drawn", t.by_state[0]);
  for (size_t s = 1; s < kStateCount; ++s) {
    if (t.by_state[s] > 0) put_total(out, kNotDrawnLabels[s], t.by_state[s]);
  }
}

// Each of the three tables is left out when it would be empty. The subdirectories' figures cover
// everything below them, while the file and function tables hold only the directory's own files.
void put_dir_body(const SiteState& st, PageFile& page, const DirListing& d) {
  std::string& out = page.out();
  if (!d.dirs.empty()) {
    out += fragment("dirs-head");
    // The root has no prefix, as a leading slash would make the path of its subdirectories wrong;
    // "kernel" gets "kernel/", which below strips off again.
    std::string prefix = d.rel.empty() ? "" : d.rel + '/';
    for (const SubDir& s : d.dirs) {
      put_template(out, fragment("dir-row"),
                   {{"href", below(d.rel, dir_page_of(prefix + s.name))},
                    {"name", html(s.name)},
                    {"files", std::to_string(s.totals.files)},
                    {"functions", std::to_string(s.totals.functions)},
                    {"drawn", std::to_string(s.totals.by_state[0])},
                    {"not-drawn", html(not_drawn_text(s.totals))}});
    }
    out += fragment("table-tail");
  }
  if (!d.files.empty()) {
    out += fragment("files-head");
    for (const SourceRecord* r : d.files) put_file(out, *r, d.rel, st.files);
    out += fragment("files-tail");
  }
  put_functions(st, page, d);
}

bool write_dir_pages(const SiteState& st, const std::string& dir,
                     const std::vector<SourceRecord>& records, const std::string& site,
                     const std::string& options, std::string& failed) {
  // A page that would be reached through a link is skipped and counts as success, so the walk goes
  // on past it. A false from here stops for_each_dir at once, so failed names the page that
  // stopped it.
  return for_each_dir(records, [&](const DirListing& d) {
    bool ok = d.rel.empty()
                  ? write_site_index(st, dir + "/index.html", d, site, options)
                  : through_link(dir, dir_page_of(d.rel)) || write_dir_page(st, dir, d, site);
    if (!ok) failed = dir + '/' + dir_page_of(d.rel);
    return ok;
  });
}

void remove_gone_dir_pages(const std::string& dir, const std::vector<SourceRecord>& old,
                           const std::vector<SourceRecord>& records) {
  // Neither set contains the root, so the site's own index is never removed here.
  std::set<std::string> now = dirs_of_records(records);
  for (const std::string& d : dirs_of_records(old)) {
    // The link test must come before the unlink, which would otherwise delete a file in the place
    // the link leads to. The result of unlink is ignored, so a page already gone does no harm.
    if (now.count(d) != 0 || through_link(dir, dir_page_of(d))) continue;
    ::unlink((dir + '/' + dir_page_of(d)).c_str());
  }
}

}  // namespace kelt
