#include "site/site_index.h"

#include <array>

#include "site/html.h"
#include "site/page_file.h"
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

void put_totals(std::string& out, const std::vector<SourceRecord>& records) {
  std::array<size_t, kStateCount> by_state{};
  size_t functions = 0;
  for (const SourceRecord& r : records) {
    ++by_state[static_cast<size_t>(r.state)];
    functions += r.functions.size();
  }
  put_total(out, "Files", records.size());
  put_total(out, "Functions", functions);
  put_total(out, "Drawn", by_state[0]);
  for (size_t s = 1; s < kStateCount; ++s) {
    if (by_state[s] > 0) put_total(out, kNotDrawnLabels[s], by_state[s]);
  }
}

std::vector<std::string> dirs_of(const std::string& rel) {
  std::vector<std::string> dirs;
  size_t at = 0;
  for (size_t slash; (slash = rel.find('/', at)) != std::string::npos; at = slash + 1)
    dirs.push_back(rel.substr(at, slash - at));
  return dirs;
}

void put_file(const SiteState& st, std::string& out, const SourceRecord& r) {
  bool drawn = r.state == SourceState::kDrawn;
  std::string links;
  if (st.files && drawn) {
    put_template(
        links, fragment("file-links"),
        {{"nas", html(url_path(drawing_of(r.stem)))}, {"svg", html(url_path(picture_of(r.stem)))}});
  }
  size_t n = r.functions.size();
  // a source that could not be read, or ended by an error, says why
  std::string status = state_text(r);
  bool why = r.state == SourceState::kUnread || r.state == SourceState::kError;
  if (why && !r.console.empty()) status += " (" + r.console.front() + ")";
  // a page that could not be written is not linked
  put_template(out, fragment(r.state == SourceState::kNoPage ? "file-no-page" : "file"),
               {{"page", html(url_path(r.page))},
                {"name", html(leaf_of(r.rel))},
                {"class", drawn ? "" : " kelt-failed"},
                {"status", html(status)},
                {"functions", std::to_string(n) + (n == 1 ? " function" : " functions")},
                {"links", links}});
}

}  // namespace

bool write_site_index(const SiteState& st, const std::string& file,
                      const std::vector<SourceRecord>& records, const std::string& site,
                      const std::string& options) {
  PageFile page;
  if (!page.open(st, file)) return false;
  std::string& out = page.out();
  put_page_start(out, site + " \u2013 structograms", "", site);
  put_template(out, fragment("index-head"), {{"site", html(site)}, {"options", html(options)}});
  put_totals(out, records);
  out += fragment("tree-head");
  std::vector<std::string> open;
  for (const SourceRecord& r : records) {
    std::vector<std::string> dirs = dirs_of(r.rel);
    size_t same = 0;
    while (same < open.size() && same < dirs.size() && open[same] == dirs[same]) ++same;
    for (size_t i = open.size(); i > same; --i) out += fragment("dir-close");
    for (size_t i = same; i < dirs.size(); ++i)
      put_template(out, fragment("dir-open"), {{"name", html(dirs[i])}});
    open = std::move(dirs);
    put_file(st, out, r);
    page.spill();
  }
  for (size_t i = open.size(); i > 0; --i) out += fragment("dir-close");
  out += fragment("tree-tail");
  put_page_end(out);
  return page.close();
}

}  // namespace kelt
