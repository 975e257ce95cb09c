#include "site/source_draw.h"

#include <unistd.h>

#include <fstream>
#include <set>
#include <vector>

#include "run/context.h"
#include "run/messages.h"
#include "run/names.h"
#include "site/page_file.h"
#include "site/pictures.h"
#include "site/site_dir.h"
#include "site/site_paths.h"
#include "site/source_page.h"

namespace kelt {

SiteRun site_run_state;

namespace {

constexpr int kExitFatal = 255;

SiteRun& run = site_run_state;

std::vector<std::string>* captured = nullptr;
void capture(const char* line) { captured->emplace_back(line); }

// Anchors of a page: function names, a suffix for the second and later of
// a name, and none that looks like a line's anchor.
std::string anchor_for(const std::string& name, std::set<std::string>& taken) {
  bool line_like = name.size() > 1 && name[0] == 'L' &&
                   name.find_first_not_of("0123456789", 1) == std::string::npos;
  std::string a = name;
  for (int n = 2; line_like || !taken.insert(a).second; ++n) {
    a = name + '-' + std::to_string(n);
    line_like = false;
  }
  return a;
}

std::string record_file(const std::string& path) {
  auto it = run.index.find(path);
  return run.records + "/" + std::to_string(it == run.index.end() ? 0 : it->second);
}

// The start and closing lines of a run are not the source's own.
bool own_line(const std::string& line) {
  for (int n : {kMsgStart, kMsgNormalEnd, kMsgAbnormal}) {
    if (line == msg_text(n)) return false;
  }
  return true;
}

void keep_functions(SourceRecord& r, PageInput& in) {
  std::set<std::string> taken;
  std::vector<DrawnFunction>& drawn = drawn_functions();
  for (DrawnFunction& d : drawn) {
    d.f.anchor = anchor_for(d.f.name, taken);
    r.functions.push_back(d.f);
  }
  for (size_t i = 0; i < r.functions.size(); ++i)
    in.functions.push_back({&r.functions[i], drawn[i].end_line, drawn[i].picture});
}

}  // namespace

int draw_for_site() {
  std::string path = run_ctx.src_name;
  SourceRecord r;
  r.rel = path_below(path);
  hash_file(path, r.hash);
  make_dirs_for(run.dir, r.rel);
  captured = &r.console;
  set_console_copy(capture);
  int code = run.draw();
  set_console_copy(nullptr);
  captured = nullptr;
  std::erase_if(r.console, [](const std::string& line) { return !own_line(line); });
  set_state(r, code);
  PageInput in;
  in.record = &r;
  in.source = path;
  in.site = run.name;
  if (r.state == SourceState::kDrawn || r.state == SourceState::kOpen) keep_functions(r, in);
  std::string page = run.dir + '/' + page_of(r.rel);
  if (!write_source_page(page, in)) {
    print_sys_error("write");
    print_fmt(kPageFailed, page.c_str());
  }
  remove_pictures();
  std::string text;
  put_record(text, r);
  if (!write_page_file(record_file(path), text)) fatal_sys_error("write", kExitFatal);
  return code;
}

SourceRecord record_of(const Source& s, const JobResult& result) {
  SourceRecord r;
  std::string file = record_file(s.path);
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) read_record_line(r, line);
  ::unlink(file.c_str());
  if (r.rel == path_below(s.path)) return r;
  r = SourceRecord{};
  r.rel = path_below(s.path);
  hash_file(s.path, r.hash);
  std::string out = result.out.text();
  for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string text = out.substr(at, end - at);
    if (own_line(text)) r.console.push_back(text);
  }
  if (!result.note.empty()) r.console.push_back(result.note);
  set_state(r, result.exit_code);
  return r;
}

}  // namespace kelt
