#include "site/source_draw.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "base/console_texts.h"
#include "base/exit_codes.h"
#include "base/messages.h"
#include "base/names.h"
#include "site/page_file.h"
#include "site/pictures.h"
#include "site/site_dir.h"
#include "site/site_paths.h"
#include "site/source_page.h"
#include "site/xref.h"

namespace kelt {

namespace {

// The console's lines, copied into lines for as long as a source is drawn.
class ConsoleCapture {
 public:
  ConsoleCapture(Console& con, std::vector<std::string>& lines) : con_(con) {
    set_console_copy(con_, [&lines](const char* line) { lines.emplace_back(line); });
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  ~ConsoleCapture() { set_console_copy(con_, nullptr); }

 private:
  Console& con_;
};

// Anchors of a page: function names, a suffix for the second and later of
// a name, counted per name, and none that looks like a line's anchor.
std::string anchor_for(const std::string& name, std::map<std::string, int64_t>& count,
                       std::set<std::string>& taken) {
  bool line_like = name.size() > 1 && name[0] == 'L' &&
                   name.find_first_not_of("0123456789", 1) == std::string::npos;
  int64_t& suffix = count[name];  // the last one given to this name
  std::string a = name;
  while (line_like || !taken.insert(a).second) {
    suffix = std::max<int64_t>(suffix + 1, 2);
    a = name + '-' + std::to_string(suffix);
    line_like = false;
  }
  return a;
}

const SiteSource& site_source(const SiteRun& run, const std::string& path) {
  static const SiteSource none;
  auto it = run.sources.find(path);
  return it == run.sources.end() ? none : it->second;
}

std::string record_file(const SiteRun& run, const std::string& path) {
  return run.records + "/" + std::to_string(site_source(run, path).number);
}

// A source that no longer draws leaves no drawing of an earlier run, as a
// clean build has none: a source without structure has its empty drawing.
void remove_stale_outputs(const SiteState& st, const SourceRecord& r) {
  const SiteRun& run = st.run;
  if (!st.files || r.state == SourceState::kDrawn || through_link(run.dir, r.stem)) return;
  ::unlink((run.dir + '/' + picture_of(r.stem)).c_str());
  if (r.state != SourceState::kNoStructure) ::unlink((run.dir + '/' + drawing_of(r.stem)).c_str());
}

// The start and closing lines of a run are not the source's own.
bool own_line(Console& con, const std::string& line) {
  for (int n : {kMsgStart, kMsgNormalEnd, kMsgAbnormal}) {
    if (line == msg_text(con, n)) return false;
  }
  return true;
}

void keep_functions(SourceRecord& r, PageInput& in, std::vector<DrawnFunction>& drawn) {
  std::map<std::string, int64_t> count;
  std::set<std::string> taken;
  for (DrawnFunction& d : drawn) {
    d.f.anchor = anchor_for(d.f.name, count, taken);
    r.functions.push_back(d.f);
  }
  for (size_t i = 0; i < r.functions.size(); ++i)
    in.functions.push_back({&r.functions[i], drawn[i].end_line, drawn[i].picture});
}

// The names the page's functions use, for the site's cross-reference.
bool write_uses(const SiteState& st, const SourceRecord& r, const std::string& uses) {
  const std::string& dir = st.run.dir;
  return make_dirs_for(dir, uses_file_of(r.page)) &&
         write_if_changed(st, dir + '/' + uses_file_of(r.page), uses);
}

}  // namespace

Outcome draw_for_site(SiteState& st, const Command& run, const SourceRequest& req) {
  const SiteRun& site = st.run;
  const std::string& path = req.path;
  SourceRecord r;
  r.rel = path_below(path);
  r.page = site_source(site, path).page;
  r.stem = site_source(site, path).stem;
  r.hash = site_source(site, path).hash;
  // a directory that is a link out of the site is refused by the run's
  // drawing, and no page is written through it
  std::string page = site.dir + '/' + r.page;
  bool inside = link_out_of_output(run.opt.output_dir, page).empty();
  if (inside) make_dirs_for(site.dir, r.rel);
  SitePictures pictures;
  SourceRequest with_pictures = req;
  with_pictures.picture_dir = picture_dir_for(st, run.con, pictures);
  Outcome out;
  {
    ConsoleCapture copy(run.con, r.console);
    out = site.draw(with_pictures);
  }
  keep_pictures(pictures, std::move(out.pictures), out.measures);
  // a failure ends the source's child with no record
  if (out.failed) {
    remove_pictures(pictures);
    return out;
  }
  int code = out.exit_code;
  std::erase_if(r.console, [&run](const std::string& line) { return !own_line(run.con, line); });
  set_state(r, code);
  remove_stale_outputs(st, r);
  PageInput in;
  in.record = &r;
  in.source = path;
  in.site = site.name;
  in.drawing_links = st.files;
  in.modern = run.opt.modern;
  if (r.state == SourceState::kDrawn || r.state == SourceState::kOpen)
    keep_functions(r, in, pictures.functions);
  std::string uses;
  if (!inside || !write_source_page(st, page, in, uses) || !write_uses(st, r, uses)) {
    if (inside) print_sys_error(run.con, "write");
    print_fmt(run.con, text(Text::kPageFailed), page.c_str());
    // the index names it, unlinked; the next run tries again
    r.state = SourceState::kNoPage;
    r.functions.clear();
    code = std::max<int>(code, kExitNoFile);
  }
  remove_pictures(pictures);
  std::string text;
  put_record(text, r);
  if (!write_private_file(record_file(site, path), text)) fatal_sys_error(run.con, "write", kExitFatal);
  out.exit_code = code;
  return out;
}

SourceRecord record_of(const SiteState& st, Console& con, const Source& s,
                       const JobResult& result) {
  const SiteRun& run = st.run;
  SourceRecord r;
  std::string file = record_file(run, s.path);
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) read_record_line(r, line);
  ::unlink(file.c_str());
  if (r.rel == path_below(s.path)) return r;
  r = SourceRecord{};
  r.rel = path_below(s.path);
  r.page = site_source(run, s.path).page;
  r.stem = site_source(run, s.path).stem;
  r.hash = site_source(run, s.path).hash;
  std::string out = result.out.text();
  for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string text = out.substr(at, end - at);
    if (own_line(con, text)) r.console.push_back(text);
  }
  if (!result.note.empty()) r.console.push_back(result.note);
  set_state(r, result.exit_code);
  return r;
}

}  // namespace kelt
