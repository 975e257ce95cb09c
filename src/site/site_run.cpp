#include "site/site_run.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "run/context.h"
#include "run/driver.h"
#include "run/messages.h"
#include "run/names.h"
#include "site/assets.h"
#include "site/manifest.h"
#include "site/page_file.h"
#include "site/pictures.h"
#include "site/search_index.h"
#include "site/site_index.h"
#include "site/site_paths.h"
#include "site/source_page.h"

namespace kelt {
namespace {

bool site = false;

// The console lines of the site's own steps.
constexpr const char* kNeedsDir = "Option -s needs an output directory: -o<dir>";
constexpr const char* kNotASite =
    "Site directory '%s' holds files that are not a site's: nothing written";
constexpr const char* kNoSiteDir = "Site directory '%s' cannot be made";
constexpr const char* kSameRel = "Source '%s' has the place of '%s' in the site: not drawn";
constexpr const char* kPageFailed = "Site page '%s' cannot be written";
constexpr const char* kKilled = "Source '%s': the run ended by signal %d";
constexpr const char* kWritten = "Site '%s' written: %zu sources, %zu drawn anew";

constexpr int kExitUsage = 1;
constexpr int kExitNoFile = 2;
constexpr int kExitFatal = 255;

// The site's own files, beside the pages.
const std::string kOwnDir = "_kelt";
const std::string kManifest = "_kelt/manifest.txt";

struct Source {
  std::string path;
  std::string rel;
};

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ends_with(const std::string& s, const char* tail) {
  std::string t = tail;
  return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// The .c files below dir, without following links to directories.
void walk(const std::string& dir, std::vector<std::string>& files) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    print_sys_error("opendir");
    return;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = dir + (ends_with(dir, "/") ? "" : "/") + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) walk(path, files);
    else if (ends_with(name, ".c") && (S_ISREG(st.st_mode) || (S_ISLNK(st.st_mode) && !is_dir(path))))
      files.push_back(path);
  }
}

std::vector<Source> sources_of(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& p : paths) {
    if (is_dir(p)) walk(p, files);
    else files.push_back(p);
  }
  std::vector<Source> sources;
  std::map<std::string, std::string> taken;  // rel: the path that has it
  for (const std::string& f : files) {
    std::string rel = site_rel(f);
    auto [it, fresh] = taken.emplace(rel, f);
    if (fresh) sources.push_back({f, rel});
    else print_fmt(kSameRel, f.c_str(), it->second.c_str());
  }
  return sources;
}

// The options that change what is drawn: all but -s, -o, -j and -v.
std::string options_key(const std::vector<std::string>& args) {
  std::string key;
  for (const std::string& a : args) {
    if (a.size() < 2 || a == "-s" || a == "-v" || a[1] == 'o' || a[1] == 'j') continue;
    if (!key.empty()) key += ' ';
    key += a;
  }
  return key;
}

bool dir_is_empty(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool empty = true;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") empty = false;
  }
  ::closedir(d);
  return empty;
}

// The site directory made or found; false after its console line.
bool prepare_dir(const std::string& dir, Manifest& old) {
  if (!is_dir(dir)) {
    if (!make_dirs_for("", dir + "/") && !is_dir(dir)) {
      print_sys_error("mkdir");
      print_fmt(kNoSiteDir, dir.c_str());
      return false;
    }
  }
  bool found = read_manifest(dir + '/' + kManifest, old);
  if (!found && !dir_is_empty(dir)) {
    print_fmt(kNotASite, dir.c_str());
    return false;
  }
  if (::mkdir((dir + '/' + kOwnDir).c_str(), 0777) != 0 && errno != EEXIST) {
    print_sys_error("mkdir");
    print_fmt(kNoSiteDir, dir.c_str());
    return false;
  }
  // from now on the directory is a site, even if this run stops half-way
  if (!found && !write_manifest(dir + '/' + kManifest, old)) {
    print_sys_error("write");
    print_fmt(kPageFailed, kManifest.c_str());
    return false;
  }
  return true;
}

// ---- one source, in a child process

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

// Draws the source, writes its page and returns its record.
SourceRecord draw_source(const Source& s, const std::string& dir, const std::string& site_name) {
  SourceRecord r;
  r.rel = s.rel;
  hash_file(s.path, r.hash);
  run_ctx.src_name = s.path;
  make_dirs_for(dir, s.rel);
  captured = &r.console;
  int code = run_one(capture);
  captured = nullptr;
  set_state(r, code);
  PageInput in;
  in.record = &r;
  in.source = s.path;
  in.site = site_name;
  if (r.state == SourceState::kDrawn) {
    std::set<std::string> taken;
    for (DrawnFunction& d : drawn_functions()) {
      d.f.anchor = anchor_for(d.f.name, taken);
      r.functions.push_back(d.f);
    }
    for (size_t i = 0; i < r.functions.size(); ++i)
      in.functions.push_back({&r.functions[i], drawn_functions()[i].end_line, drawn_functions()[i].picture});
  }
  std::string page = dir + '/' + page_of(s.rel);
  if (!write_source_page(page, in)) {
    print_sys_error("write");
    print_fmt(kPageFailed, page.c_str());
  }
  remove_pictures();
  return r;
}

bool write_all_of(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// The source is drawn in a child process of its own: a run's state is the
// process's, and a crash touches no other source.
SourceRecord draw_in_child(const Source& s, const std::string& dir, const std::string& site_name) {
  std::fflush(stdout);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) fatal_sys_error("pipe", kExitFatal);
  pid_t pid = ::fork();
  if (pid < 0) fatal_sys_error("fork", kExitFatal);
  if (pid == 0) {
    ::close(pipe_fds[0]);
    SourceRecord r = draw_source(s, dir, site_name);
    std::string text;
    put_record(text, r);
    std::fflush(stdout);
    _exit(write_all_of(pipe_fds[1], text) ? r.exit_code : kExitFatal);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buf[64 * 1024];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buf, static_cast<size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  SourceRecord r;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    read_record_line(r, std::string_view(text).substr(at, end - at));
  if (r.rel != s.rel || !WIFEXITED(status)) {
    r = SourceRecord{};
    r.rel = s.rel;
    hash_file(s.path, r.hash);
    char line[512];
    std::snprintf(line, sizeof line, kKilled, s.path.c_str(), WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    print_line(line);
    r.console.emplace_back(line);
    set_state(r, kExitFatal);
  }
  return r;
}

// ---- the site around the pages

void remove_source_files(const std::string& dir, const std::string& rel) {
  for (const std::string& name : {page_of(rel), drawing_of(rel), picture_of(rel)})
    ::unlink((dir + '/' + name).c_str());
  // and the directories that held nothing else
  for (std::string d = rel; d.rfind('/') != std::string::npos;) {
    d.resize(d.rfind('/'));
    if (::rmdir((dir + '/' + d).c_str()) != 0) break;
  }
}

bool write_assets(const std::string& dir) {
  return write_page_file(dir + "/_kelt/site.css", std::string(asset(Asset::kStyle))) &&
         write_page_file(dir + "/_kelt/site.js", std::string(asset(Asset::kScript)));
}

std::string site_name_of(const std::string& dir) {
  std::string rel = site_rel(dir);
  std::string leaf = leaf_of(rel);
  return leaf.empty() ? "site" : leaf;
}

}  // namespace

void site_enable() { site = true; }
bool site_on() { return site; }
void site_reset() { site = false; }

int site_run(const std::vector<std::string>& paths, const std::vector<std::string>& args) {
  std::string dir = output_dir();
  if (dir.empty()) {
    print_line(kNeedsDir);
    return kExitUsage;
  }
  Manifest old;
  if (!prepare_dir(dir, old)) return kExitNoFile;
  std::string options = options_key(args);
  std::map<std::string, const SourceRecord*> before;
  if (old.options == options) {
    for (const SourceRecord& r : old.records) before.emplace(r.rel, &r);
  }
  std::string name = site_name_of(dir);
  Manifest now;
  now.options = options;
  int exit_code = 0;
  size_t drawn_anew = 0;
  for (const Source& s : sources_of(paths)) {
    auto it = before.find(s.rel);
    uint64_t hash = 0;
    struct stat st;
    bool same = it != before.end() && hash_file(s.path, hash) && hash == it->second->hash &&
                ::stat((dir + '/' + page_of(s.rel)).c_str(), &st) == 0;
    now.records.push_back(same ? *it->second : draw_in_child(s, dir, name));
    drawn_anew += same ? 0 : 1;
    exit_code = std::max(exit_code, now.records.back().exit_code);
  }
  std::sort(now.records.begin(), now.records.end(),
            [](const SourceRecord& a, const SourceRecord& b) { return a.rel < b.rel; });
  std::set<std::string> kept;
  for (const SourceRecord& r : now.records) kept.insert(r.rel);
  for (const SourceRecord& r : old.records) {
    if (kept.count(r.rel) == 0) remove_source_files(dir, r.rel);
  }
  bool ok = write_assets(dir) && write_site_index(dir + "/index.html", now.records, name, options) &&
            write_search_index(dir + '/' + kOwnDir, now.records) &&
            write_manifest(dir + '/' + kManifest, now);
  if (!ok) {
    print_sys_error("write");
    print_fmt(kPageFailed, dir.c_str());
    return kExitNoFile;
  }
  print_fmt(kWritten, (dir + "/index.html").c_str(), now.records.size(), drawn_anew);
  return exit_code;
}

}  // namespace kelt
