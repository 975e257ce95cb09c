// kelt -s touches nothing but the files of its site: names and options that
// would forge manifest records, a missing PATH, pages over sources, links
// in the site, a second run at once, failures that must not be kept. Every
// case has files outside the site that must stay byte for byte as they were.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "site/site_check.h"

namespace kelt::test {
namespace {

const std::string kDrawn = "int f(int a) { if (a) a++; }\n";
const std::string kOpen = "void g(int x)\n{\n  x++;\n";
// the files outside the site that a forged record or a link would reach
const std::map<std::string, std::string> kOutside = {
    {"outside/thesis.c", "the thesis\n"},
    {"outside/thesis.c.html", "its page\n"},
    {"outside/thesis.nas", "its drawing\n"},
    {"outside/thesis.svg", "its picture\n"},
    {"outside/a.nas", "not kelt's\n"},
};

std::string generated(const std::string& nas) {
  return "Structogramm file 'site/" + nas + "' generated\n";
}
std::string written(size_t sources, size_t anew) {
  return "Site 'site/index.html' written: " + std::to_string(sources) + " sources, " +
         std::to_string(anew) + " drawn anew\n";
}

const std::vector<std::string> kBuild = {"-s", "--site-files", "-osite", "-v", "src"};
const std::string kLeftOpen = "2 : '{ (Begin)' structure not completed\n";
// src/open.c left open in a run of several sources: named before its lines
const std::string kOpenFailed = "Source 'src/open.c' failed with exit code 4:\n" + kLeftOpen;

struct SiteCase {
  const char* name;
  // the tree: src/a.c (drawn) and src/open.c (left open), the files outside,
  // then this, and, if built, the site of src made before
  std::function<void(const Sandbox&)> tree;
  bool built;
  bool refused;    // the site must stay byte for byte as it was
  bool hold_lock;  // another run holds the site meanwhile
  std::vector<std::string> args;
  std::string console;
  int exit_code;
  std::function<void(const Sandbox&)> after;  // the checks of the files after
};

void link(const Sandbox& box, const std::string& target, const std::string& name) {
  ASSERT_EQ(::symlink(target.c_str(), box.path(name).c_str()), 0) << name;
}

std::string forged_dir() { return "src/x\nP 0000000000000000 ../outside"; }

// Holds the site's lock as a run of kelt would, until destroyed.
struct HeldLock {
  int fd;
  explicit HeldLock(const Sandbox& box)
      : fd(::open(box.path("site/_kelt/lock").c_str(), O_RDWR | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd, LOCK_EX), 0);
  }
  ~HeldLock() { ::close(fd); }
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The site is byte for byte the one that a clean build of its sources makes.
void expect_as_clean_build(const Sandbox& box) {
  Sandbox clean;
  ASSERT_EQ(std::system(("cp -a '" + box.path("src") + "' '" + clean.dir() + "'").c_str()), 0);
  clean.run(kBuild);
  EXPECT_EQ(contents_below(box.path("site")), contents_below(clean.path("site")));
}

const SiteCase kCases[] = {
    // a directory whose name holds a line end and a forged record: the
    // record reads back as the one name it is, and when the source is gone
    // only its own files go
    {"ANameWithALineEnd",
     [](const Sandbox& box) { write_in_dirs(box, forged_dir() + "/thesis.c", kDrawn); }, false,
     false, false, kBuild,
     generated("src/a.nas") + kOpenFailed + generated(forged_dir() + "/thesis.nas") + written(3, 3),
     4,
     [](const Sandbox& box) {
       std::string manifest = box.read("site/_kelt/manifest.txt");
       EXPECT_TRUE(has(manifest, " src/x%0AP 0000000000000000 ../outside/thesis.c\n"));
       EXPECT_FALSE(has(manifest, "\nP 0000000000000000"));
       ASSERT_EQ(std::system(("rm -r '" + box.path("src/x") + "'*").c_str()), 0);
       RunResult again = box.run(kBuild);
       EXPECT_EQ(again.out, written(2, 0));
       EXPECT_EQ(again.exit_code, 4);
       EXPECT_EQ(files_below(box.path("site/src")),
                 (std::vector<std::string>{"a.c.html", "a.nas", "a.svg", "index.html",
                                           "open.c.html"}));
     }},
    // an option value with a line end goes into the options line as one
    {"AnOptionWithALineEnd", nullptr, false, false, false,
     {"-s", "--site-files", "-osite", "-v", "-m\nP 0000000000000000 ../outside/thesis", "src"},
     generated("src/a.nas") + kOpenFailed + written(2, 2), 4,
     [](const Sandbox& box) {
       std::string manifest = box.read("site/_kelt/manifest.txt");
       EXPECT_TRUE(has(manifest, "\nO --site-files -m%0AP 0000000000000000 ../outside/thesis\n"));
       EXPECT_EQ(box.run({"-s", "--site-files", "-osite", "-v", "src"}).out,
                 generated("src/a.nas") + kOpenFailed + written(2, 2));
     }},
    // a manifest that names files outside the site: never acted on
    {"AForgedManifest",
     [](const Sandbox& box) {
       write_in_dirs(box, "site/_kelt/manifest.txt",
                     "kelt-site 2\nO \nP 0000000000000000 ../outside/thesis.c\nS 0 0 0\n"
                     "P 0000000000000000 src/b.c\nN ../outside/thesis.c.html ../outside/thesis\n"
                     "S 0 0 0\n");
     },
     false, false, false, kBuild, generated("src/a.nas") + kOpenFailed + written(2, 2), 4, nullptr},
    // a PATH that is not there, or none: an error, and the site stays
    {"AMissingPath", nullptr, true, true, false, {"-s", "--site-files", "-osite", "-v", "srcc"},
     "'stat' error 02\nSource 'srcc' not found: nothing written\n", 2, nullptr},
    {"AMissingPathBesideOthers", nullptr, true, true, false, {"-s", "--site-files", "-osite", "-v", "src", "gone.c"},
     "'stat' error 02\nSource 'gone.c' not found: nothing written\n", 2, nullptr},
    {"NoPath", nullptr, true, true, false, {"-s", "--site-files", "-osite", "-v"},
     "Option -s needs the sources to draw: a PATH\n", 1, nullptr},
    // another run holds the site: this one waits, touching nothing, then
    // finds nothing changed
    {"ASecondRunAtOnce", nullptr, true, true, true, kBuild,
     "Site 'site' is being written by another run: waiting for it\n" + written(2, 0), 4, nullptr},
    // a directory of the site that is a link out of it: its source is
    // refused, nothing is written there
    {"ADirectoryLinkOutOfTheSite",
     [](const Sandbox& box) {
       ASSERT_EQ(std::system(("rm -r '" + box.path("site/src") + "'").c_str()), 0);
       link(box, "../outside", "site/src");
     },
     true, false, false, kBuild,
     "Source 'src/a.c' failed with exit code 2:\n"
     "Output directory 'site/src' is a link out of 'site': nothing written there\n"
     "Output file cannot be created\nSite page 'site/src/a.c.html' cannot be written\n"
     "Source 'src/open.c' failed with exit code 2:\n"
     "Output directory 'site/src' is a link out of 'site': nothing written there\n"
     "Output file cannot be created\nSite page 'site/src/open.c.html' cannot be written\n" +
         written(2, 2),
     2,
     [](const Sandbox& box) {
       // the directory's page would be written through the link: the index
       // counts its sources
       std::string index = box.read("site/index.html");
       EXPECT_TRUE(has(index, "<li>Without a page: <strong>2</strong></li>"));
       EXPECT_TRUE(has(index, "<td><a href=\"src/index.html\">src/</a></td><td class=\"kelt-num\">2"
                              "</td><td class=\"kelt-num\">0</td><td class=\"kelt-num\">0</td>"
                              "<td>2 Without a page</td>"));
     }},
    // links at a drawing's name and at a page's temporary name are
    // replaced, never written through
    {"LinksAtOutputNames",
     [](const Sandbox& box) {
       box.write("src/a.c", kDrawn + "\n");  // drawn anew
       ASSERT_EQ(::unlink(box.path("site/src/a.nas").c_str()), 0);
       link(box, "../../outside/a.nas", "site/src/a.nas");
       link(box, "../../outside/thesis.c.html", "site/src/a.c.html.kelt-new");
       link(box, "../../outside/thesis.svg", "site/src/a.svg.kelt-new");
     },
     true, false, false, kBuild, generated("src/a.nas") + written(2, 1), 4,
     [](const Sandbox& box) {
       std::map<std::string, std::string> files = contents_below(box.path("site/src"));
       std::vector<std::string> names;
       for (const auto& [name, bytes] : files) names.push_back(name);
       EXPECT_EQ(names, (std::vector<std::string>{"a.c.html", "a.nas", "a.svg", "index.html",
                                                  "open.c.html"}));
       EXPECT_EQ(files["a.nas"].substr(0, 5), "\x0f  +-");
     }},
    // a source renamed to another name of the same base: drawn under it,
    // and the files of the old name that the new one has stay
    {"ARenameToTheSameBase", [](const Sandbox& box) { box.write("src/x.1.c", kDrawn); }, false,
     false, false, kBuild, generated("src/a.nas") + kOpenFailed + generated("src/x.nas") + written(3, 3),
     4,
     [](const Sandbox& box) {
       ASSERT_EQ(std::rename(box.path("src/x.1.c").c_str(), box.path("src/x.5.1.c").c_str()), 0);
       RunResult again = box.run(kBuild);
       EXPECT_EQ(again.out, generated("src/x.nas") + written(3, 1));
       EXPECT_TRUE(box.exists("site/src/x.nas"));
       EXPECT_TRUE(box.exists("site/src/x.svg"));
       expect_as_clean_build(box);
     }},
    // a source that stops drawing leaves no drawing and no picture
    {"ASourceThatStopsDrawing", [](const Sandbox& box) { box.write("src/a.c", kOpen); }, true,
     false, false, kBuild, kLeftOpen + written(2, 1), 4,
     [](const Sandbox& box) {
       EXPECT_FALSE(box.exists("site/src/a.nas"));
       EXPECT_FALSE(box.exists("site/src/a.svg"));
       expect_as_clean_build(box);
     }},
    // a page that cannot be written (a directory of its name): the run ends
    // with 2, the index says so without a link, the next run tries again
    {"APageThatCannotBeWritten",
     [](const Sandbox& box) {
       box.write("src/a.c", kDrawn + "\n");
       ASSERT_EQ(::unlink(box.path("site/src/a.c.html").c_str()), 0);
       ASSERT_EQ(::mkdir(box.path("site/src/a.c.html").c_str(), 0755), 0);
     },
     true, false, false, kBuild,
     generated("src/a.nas") + "'write' error 21\nSite page 'site/src/a.c.html' cannot be written\n" +
         written(2, 1),
     4,
     [](const Sandbox& box) {
       EXPECT_TRUE(has(box.read("site/src/index.html"),
                       "<li class=\"kelt-file\">a.c <span class=\"kelt-status kelt-failed\">"
                       "page could not be written</span>"));
       ASSERT_EQ(::rmdir(box.path("site/src/a.c.html").c_str()), 0);
       EXPECT_EQ(box.run(kBuild).out, generated("src/a.nas") + written(2, 1));
       expect_as_clean_build(box);
     }},
    // the index cannot be written: the line names it, the highest code wins
    {"TheIndexCannotBeWritten",
     [](const Sandbox& box) {
       ASSERT_EQ(::unlink(box.path("site/index.html").c_str()), 0);
       ASSERT_EQ(::mkdir(box.path("site/index.html").c_str(), 0755), 0);
     },
     true, false, false, kBuild,
     "'write' error 21\nSite page 'site/index.html' cannot be written\n", 4, nullptr},
    // a source named like the index gets a page of its own
    {"ASourceNamedIndex",
     [](const Sandbox& box) {
       box.write("index", kDrawn);
       box.write("index-2", kDrawn);
     },
     false, false, false, {"-s", "--site-files", "-osite", "-v", "index", "index-2"},
     generated("index.nas") + generated("index-2.nas") + written(2, 2), 0,
     [](const Sandbox& box) {
       EXPECT_EQ(files_below(box.path("site")),
                 (std::vector<std::string>{"_kelt/complex.html", "_kelt/complex/0.svg",
                                           "_kelt/complex/1.svg", "_kelt/lock",
                                           "_kelt/manifest.txt", "_kelt/search-0.js",
                                           "_kelt/search.js", "_kelt/site.css", "_kelt/site.js",
                                           "_kelt/x/index-2.js", "_kelt/x/index-2.u",
                                           "_kelt/x/index-3.js", "_kelt/x/index-3.u",
                                           "index-2.html", "index-2.nas", "index-2.svg",
                                           "index-3.html", "index.html", "index.nas", "index.svg"}));
       EXPECT_TRUE(has(box.read("site/index.html"), "<a href=\"index-3.html\">index</a>"));
       EXPECT_EQ(broken_links(box.path("site")), std::vector<std::string>{});
     }},
};

class SiteFiles : public testing::TestWithParam<SiteCase> {};

TEST_P(SiteFiles, TouchOnlyTheSite) {
  const SiteCase& c = GetParam();
  Sandbox box;
  write_in_dirs(box, "src/a.c", kDrawn);
  write_in_dirs(box, "src/open.c", kOpen);
  for (const auto& [name, bytes] : kOutside) write_in_dirs(box, name, bytes);
  if (c.built) {
    ASSERT_EQ(box.run(kBuild).exit_code, 4);
  }
  if (c.tree) c.tree(box);
  std::map<std::string, std::string> site_before =
      c.refused ? contents_below(box.path("site")) : std::map<std::string, std::string>{};
  RunResult r;
  if (c.hold_lock) {
    auto held = std::make_unique<HeldLock>(box);
    auto run = std::async(std::launch::async, [&] { return box.run(c.args); });
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(contents_below(box.path("site")), site_before);
    held.reset();
    r = run.get();
  } else {
    r = box.run(c.args);
  }
  EXPECT_EQ(r.out, c.console);
  EXPECT_EQ(r.exit_code, c.exit_code);
  if (c.refused) {
    EXPECT_EQ(contents_below(box.path("site")), site_before);
  }
  if (c.after) c.after(box);
  for (const auto& [name, bytes] : kOutside) EXPECT_EQ(box.read(name), bytes) << name;
  EXPECT_EQ(files_below(box.path("outside")).size(), kOutside.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, SiteFiles, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SiteCase>& info) {
                           return std::string(info.param.name);
                         });

// A source that could not be read for a reason outside its content (here a
// permission) is not kept: the next run draws it, and the index shows why.
TEST(SiteFilesOfSources, AFailureOutsideTheSourceIsTriedAgain) {
  Sandbox box;
  write_in_dirs(box, "src/a.c", kDrawn);
  ASSERT_EQ(::chmod(box.path("src/a.c").c_str(), 0), 0);
  RunResult r = run_without_permission_override(box, kBuild);
  if (r.exit_code == kCannotPrepare) GTEST_SKIP() << "permissions cannot be made to hold here";
  EXPECT_EQ(r.out, "'fopen' error 13\nSource file could not be opened\n" + written(1, 1));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(has(box.read("site/src/index.html"),
                  "could not be read (&#39;fopen&#39; error 13)</span>"));
  ASSERT_EQ(::chmod(box.path("src/a.c").c_str(), 0644), 0);
  r = box.run(kBuild);
  EXPECT_EQ(r.out, generated("src/a.nas") + written(1, 1));
  EXPECT_EQ(r.exit_code, 0);
  expect_as_clean_build(box);
}

// In a site that holds sources (the site is the directory of the run), a
// source named like the page of another given in the same run is never
// written over: that source has no page, and the run ends with 2 or more.
TEST(SiteFilesOfSources, APageIsNeverWrittenOverASource) {
  Sandbox outside;
  outside.write("a.c", kDrawn);
  Sandbox box;
  ASSERT_EQ(box.run({"-s", "--site-files", "-o.", "-v", outside.path("a.c")}).exit_code, 0);
  box.write("p.c", kDrawn);
  box.write("p.c.html", "int p;\n");
  RunResult r = box.run({"-s", "--site-files", "-o.", "-v", "p.c", "p.c.html"});
  EXPECT_EQ(r.out,
            "Source 'p.c' failed with exit code 2:\n"
            "Structogramm file './p.c.nas' generated\n'write' error 17\n"
            "Site page './p.c.html' cannot be written\n"
            "Source 'p.c.html' failed with exit code 3:\nNo structure statement encountered\n"
            "Site './index.html' written: 2 sources, 2 drawn anew\n");
  EXPECT_EQ(r.exit_code, 3);  // p.c.html has no structure: the highest
  EXPECT_EQ(box.read("p.c.html"), "int p;\n");
  EXPECT_EQ(box.read("p.c"), kDrawn);
  EXPECT_EQ(outside.read("a.c"), kDrawn);
  EXPECT_EQ(outside.files(), std::vector<std::string>{"a.c"});
  EXPECT_TRUE(has(box.read("index.html"), "p.c <span class=\"kelt-status kelt-failed\">"
                                          "page could not be written"));
}

}  // namespace
}  // namespace kelt::test
