#include "diff/diff_pair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "base/console_texts.h"
#include "base/exit_codes.h"
#include "base/names.h"
#include "diff/diff_page.h"
#include "engine/driver.h"
#include "site/html.h"
#include "tree/capture.h"

namespace kelt {
namespace {

constexpr const char* kPageExtension = ".diff.html";
constexpr int16_t kSideColumns = 80;

// How a version's drawing ended, as the page says it, by its exit code.
const char* state_of(int code) {
  switch (code) {
    case kExitOk: return "drawn";
    case kExitNoStructure: return "no structure drawn";
    case kExitOpen: return "a structure left open: the functions that closed are compared";
    default: return "not drawn";
  }
}

// Standard output goes into a capture while this lives (when it could be
// made), and back where it went before at its end.
class StdoutInto {
 public:
  explicit StdoutInto(const Capture& into) {
    std::fflush(stdout);
    if (into.ok()) saved_ = ::dup(1);
    if (saved_ >= 0) ::dup2(into.fd(), 1);
  }
  ~StdoutInto() {
    std::fflush(stdout);
    if (saved_ >= 0) ::dup2(saved_, 1), ::close(saved_);
  }
  StdoutInto(const StdoutInto&) = delete;
  StdoutInto& operator=(const StdoutInto&) = delete;

 private:
  int saved_ = -1;
};

// The drawing's console lines, less those of its own files in the private
// directory (the drawing written, its pages): the comparison's own lines
// say what was written.
void print_drawing_lines(Console& con, const std::string& lines, const std::string& nas) {
  char generated[1024];
  std::snprintf(generated, sizeof generated, msg_text(con, kMsgGenerated), nas.c_str());
  std::string_view pages = msg_text(con, kMsgPages);
  pages = pages.substr(0, pages.find('%'));
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);)
    if (line != generated && !line.starts_with(pages)) print_line(con, line.c_str());
}

// A version drawn: its outcome, with the pictures of its functions.
Outcome draw_version(const Command& cmd, DiffState& st, const std::string& path, const char* side) {
  Options o = cmd.opt;
  o.site = o.picture = o.quiet = true;
  o.output_dir.clear();
  o.keep_workfile = false;
  // two pictures side by side: each as wide as 80 columns, unless -p says
  if (!o.page_width) o.page_width = kSideColumns;
  std::string stem = st.dir.path() + "/" + side + std::to_string(st.pairs);
  std::string pictures = stem + "-pictures";
  SourceRequest req{path, stem, [pictures] {
                      ::mkdir(pictures.c_str(), 0700);
                      return pictures;
                    }};
  Capture lines;
  Outcome v;
  {
    StdoutInto into(lines);
    v = draw_one_source(o, cmd.con, req);
  }
  print_drawing_lines(cmd.con, lines.text(), stem + ".nas");
  return v;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

DiffFunction load(const FunctionPicture& f) {
  DiffFunction p{f.name, f.line, f.end_line, {}, {}};
  if (!f.picture.empty()) p.svg = read_file(f.picture);
  p.tree = read_box_tree(p.svg);
  return p;
}

// Where each function of after finds its partner in before: the k-th of a
// name the k-th; -1 for none.
std::vector<int64_t> partners(const std::vector<FunctionPicture>& before,
                              const std::vector<FunctionPicture>& after) {
  std::map<std::string, std::vector<int64_t>> by_name;
  for (size_t i = before.size(); i-- > 0;) by_name[before[i].name].push_back(static_cast<int64_t>(i));
  std::vector<int64_t> to;
  for (const FunctionPicture& f : after) {
    std::vector<int64_t>& left = by_name[f.name];
    to.push_back(left.empty() ? -1 : left.back());
    if (!left.empty()) left.pop_back();
  }
  return to;
}


// The pair's functions, compared and counted, then written on its page.
class PairCompare {
 public:
  PairCompare(const Command& cmd, const Outcome& before, const Outcome& after)
      : cmd_(cmd), b_(before.pictures), a_(after.pictures), to_(partners(b_, a_)) {}

  // Compares every pair, printing the changed, added and removed functions;
  // the page's lists are kept on the way.
  void count() {
    std::vector<bool> taken(b_.size(), false);
    for (size_t i = 0; i < a_.size(); ++i) {
      const std::string& name = a_[i].name;
      if (to_[i] < 0) {
        print_fmt(cmd_.con, text(Text::kDiffAdded), name.c_str());
        added_.push_back({name, "line " + std::to_string(a_[i].line)});
        continue;
      }
      taken[to_[i]] = true;
      BoxCounts c = compare(i);
      if (!c.any()) {
        same_.push_back({name, ""});
        continue;
      }
      print_fmt(cmd_.con, text(Text::kDiffFunction), name.c_str(), counts_text(c).c_str());
      changed_.push_back({name, counts_text(c), static_cast<int64_t>(i)});
    }
    for (size_t k = 0; k < b_.size(); ++k) {
      if (taken[k]) continue;
      print_fmt(cmd_.con, text(Text::kDiffRemoved), b_[k].name.c_str());
      removed_.push_back({b_[k].name, "line " + std::to_string(b_[k].line) + " before"});
    }
    t_ = {static_cast<int64_t>(changed_.size()), static_cast<int64_t>(added_.size()),
          static_cast<int64_t>(removed_.size()), static_cast<int64_t>(same_.size())};
  }

  const DiffTotals& totals() const { return t_; }

  // The page: head, lists, and the pictures of every changed function.
  void write(DiffPage& page, const std::string& name) {
    page.head(name, diff_totals_text(t_));
    write_body(page);
  }

  // The lists and the pictures of every changed function.
  void write_body(DiffPage& page) {
    page.list("Changed functions", changed_);
    page.list("Added functions", added_);
    page.list("Removed functions", removed_);
    page.list("Unchanged functions", same_);
    for (const DiffPage::Entry& e : changed_) {
      DiffFunction before = load(b_[to_[e.section]]), after = load(a_[e.section]);
      page.changed(e.section, before, after, compare_trees(before.tree, after.tree), e.what);
    }
  }

  // The changed functions' ids on the page, the first of a name for it.
  void changed_ids(const DiffPage& page, std::map<std::string, std::string>& ids) const {
    for (const DiffPage::Entry& e : changed_) ids.emplace(e.name, page.section_id(e.section));
  }

 private:
  BoxCounts compare(size_t i) const {
    DiffFunction before = load(b_[to_[i]]), after = load(a_[i]);
    if (before.tree.boxes[0].hash == after.tree.boxes[0].hash) return {};
    return compare_trees(before.tree, after.tree).counts;
  }

  const Command& cmd_;
  const std::vector<FunctionPicture>& b_;
  const std::vector<FunctionPicture>& a_;
  std::vector<int64_t> to_;
  // the functions by what happened to them, as the page lists them
  std::vector<DiffPage::Entry> changed_, added_, removed_, same_;
  DiffTotals t_;
};

void guard(SiteState& g, const std::string& path) {
  struct stat s;
  if (::stat(path.c_str(), &s) == 0) g.source_files.insert({s.st_dev, s.st_ino});
}

// The trouble of a version that could not be drawn at all, or 0.
int trouble(const Outcome& v) {
  return v.failed || v.exit_code == kExitNoFile || v.exit_code >= kExitReopen
             ? (v.exit_code != 0 ? v.exit_code : kExitFatal)
             : 0;
}

PageSide before_side(const DiffPair& pair, const Outcome& before) {
  return {pair.before, pair.before_shown, pair.before_absent ? "not there" : state_of(before.exit_code)};
}

PageSide after_side(const DiffPair& pair, const Outcome& after) {
  return {pair.after, pair.after, state_of(after.exit_code)};
}

bool write_page(const Command& cmd, const DiffPair& pair, const Outcome& before,
                const Outcome& after, PairCompare& cmp, const std::string& name) {
  SiteState g;
  guard(g, pair.before);
  guard(g, pair.after);
  DiffPage page;
  page.sides(before_side(pair, before), after_side(pair, after), "");
  if (!make_output_dirs(cmd.con, cmd.opt.output_dir, pair.after) || !page.open(g, name)) return false;
  cmp.write(page, pair.after);
  return page.close();
}

// Both versions of a pair, drawn.
struct Versions {
  Outcome before;
  Outcome after;
  int trouble = 0;  // of a version that could not be drawn at all
};

Versions draw_versions(const Command& cmd, DiffState& st, const DiffPair& pair) {
  ++st.pairs;
  Versions v;
  if (!pair.before_absent) v.before = draw_version(cmd, st, pair.before, "b");
  v.after = draw_version(cmd, st, pair.after, "a");
  v.trouble = std::max(trouble(v.before), trouble(v.after));
  if (v.trouble == 0) ++st.compared;
  return v;
}

// The pair's totals join the run's; the pair's code.
int count_pair(DiffState& st, const Versions& v, const DiffTotals& t) {
  st.totals.changed += t.changed, st.totals.added += t.added;
  st.totals.removed += t.removed, st.totals.same += t.same;
  if (t.differ()) ++st.differ;
  int drawn = std::max(v.before.exit_code, v.after.exit_code);
  return drawn != 0 ? drawn : t.differ() ? 1 : 0;
}

}  // namespace

int compare_pair(const Command& cmd, DiffState& st, const DiffPair& pair) {
  Versions v = draw_versions(cmd, st, pair);
  if (v.trouble != 0) return v.trouble;
  PairCompare cmp(cmd, v.before, v.after);
  cmp.count();
  std::string name = make_name(cmd.opt.output_dir, "", pair.after, kPageExtension);
  if (!write_page(cmd, pair, v.before, v.after, cmp, name)) {
    print_fmt(cmd.con, text(Text::kDiffPageFailed), name.c_str());
    return kExitNoFile;
  }
  print_fmt(cmd.con, text(Text::kDiffWritten), name.c_str(), diff_totals_text(cmp.totals()).c_str());
  return count_pair(st, v, cmp.totals());
}

int compare_pair_onto(const Command& cmd, DiffState& st, const DiffPair& pair, PairOnPage& on) {
  Versions v = draw_versions(cmd, st, pair);
  if (v.trouble != 0) return v.trouble;
  PairCompare cmp(cmd, v.before, v.after);
  cmp.count();
  PageSide before = before_side(pair, v.before), after = after_side(pair, v.after);
  on.page.sides(before, after, on.ids);
  on.page.put("source-head", {{"id", html(on.ids + "source")}, {"name", html(pair.after)},
                              {"before", html(before.shown)}, {"before-state", html(before.state)},
                              {"after", html(after.shown)}, {"page", html(on.link)},
                              {"after-state", html(after.state)},
                              {"totals", html(diff_totals_text(cmp.totals()))}});
  cmp.write_body(on.page);
  cmp.changed_ids(on.page, on.changed);
  return count_pair(st, v, cmp.totals());
}

void print_diff_totals(const Command& cmd, const DiffState& st) {
  if (st.compared == 0) return;
  print_fmt(cmd.con, text(Text::kDiffTotals), static_cast<long long>(st.compared),
            static_cast<long long>(st.differ), diff_totals_text(st.totals).c_str());
}

std::string diff_totals_text(const DiffTotals& t) {
  auto part = [](int64_t n, const char* what) { return std::to_string(n) + what; };
  return part(t.changed, t.changed == 1 ? " function changed, " : " functions changed, ") +
         part(t.added, " added, ") + part(t.removed, " removed, ") + part(t.same, " unchanged");
}

}  // namespace kelt
