// The site's size and its reruns: each source's .nas and .svg only with
// --site-files, the pictures of a page compact, and files written only when
// their bytes change. Every expectation is worked out by hand from the
// sources.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/xml_reader.h"
#include "site/page_file.h"
#include "site/picture_copy.h"
#include "site/site_check.h"

namespace kelt::test {
namespace {

const char* const kLoop =
    "int f(int a)\n"         // 1
    "{\n"                    // 2
    "\twhile (a > 9) {\n"    // 3
    "\t\tif (a > 99)\n"      // 4
    "\t\t\ta = 1;\n"         // 5
    "\t\telse\n"             // 6
    "\t\t\ta--;\n"           // 7
    "\t}\n"                  // 8
    "\treturn a;\n"          // 9
    "}\n";                   // 10

const std::string kNoneFailed =
    "Source 'src/none.c' failed with exit code 3:\nNo structure statement encountered\n";

std::string written(int sources, int anew) {
  return "Site 'site/index.html' written: " + std::to_string(sources) + " sources, " +
         std::to_string(anew) + " drawn anew\n";
}

std::string generated(const std::string& nas) {
  return "Structogramm file 'site/" + nas + "' generated\n";
}

// f has two decisions, so it is on the page of the most complex functions;
// each page has its piece of the links and its file of the names used
const std::vector<std::string> kSiteFiles = {
    "_kelt/complex.html", "_kelt/complex/0.svg", "_kelt/lock", "_kelt/manifest.txt",
    "_kelt/search-0.js", "_kelt/search.js", "_kelt/site.css", "_kelt/site.js",
    "_kelt/x/src/a.c.js", "_kelt/x/src/a.c.u", "_kelt/x/src/none.c.js", "_kelt/x/src/none.c.u",
    "index.html", "src/a.c.html", "src/index.html", "src/none.c.html"};

std::vector<std::string> with_drawings() {
  std::vector<std::string> files = kSiteFiles;
  files.insert(files.end(), {"src/a.nas", "src/a.svg", "src/none.nas"});
  std::sort(files.begin(), files.end());
  return files;
}

// The identity of a file as a rewrite changes it: a new file is renamed over
// the old one, so its inode changes, and so does its time.
struct FileStamp {
  ino_t inode = 0;
  int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

std::map<std::string, FileStamp> stamps_below(const std::string& dir) {
  std::map<std::string, FileStamp> stamps;
  for (const std::string& rel : files_below(dir)) {
    struct stat st {};
    ::stat((dir + '/' + rel).c_str(), &st);
    stamps[rel] = {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return stamps;
}

class SiteSize : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(box.path("src"));
    box.write("src/a.c", kLoop);
    box.write("src/none.c", "int x;\n");
  }
  RunResult build(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-s", "-osite", "-v"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("src");
    return box.run(args);
  }
  Sandbox box;
};

TEST_F(SiteSize, WithoutTheOptionNoSourceHasItsDrawingInTheSite) {
  RunResult r = build();
  EXPECT_EQ(r.out, kNoneFailed + written(2, 2));
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(files_below(box.path("site")), kSiteFiles);
  std::string listing = box.read("site/src/index.html");
  std::string page = box.read("site/src/a.c.html");
  for (const char* part : {".nas", ".svg"}) {
    EXPECT_EQ(count_of(listing, part), 0) << part;
    EXPECT_EQ(count_of(page, part), 0) << part;
  }
  // the page has its function's picture all the same
  EXPECT_EQ(count_of(page, "<svg "), 1);
  EXPECT_EQ(broken_links(box.path("site")), std::vector<std::string>{});
  // -g, which a site implies, asks for no drawing in the site either
  r = build({"-g"});
  EXPECT_EQ(r.out, kNoneFailed + written(2, 2));
  EXPECT_EQ(files_below(box.path("site")), kSiteFiles);
}

TEST_F(SiteSize, TheOptionKeepsTheDrawingsAndARunWithoutItRemovesThem) {
  RunResult r = build({"--site-files"});
  EXPECT_EQ(r.out, generated("src/a.nas") + kNoneFailed + written(2, 2));
  EXPECT_EQ(files_below(box.path("site")), with_drawings());
  EXPECT_EQ(count_of(box.read("site/src/index.html"),
                     "<a href=\"a.nas\">drawing (.nas)</a> <a href=\"a.svg\">picture (.svg)</a>"),
            1);
  EXPECT_EQ(count_of(box.read("site/src/a.c.html"), "<a href=\"a.nas\">drawing (.nas)</a>"), 1);
  EXPECT_EQ(broken_links(box.path("site")), std::vector<std::string>{});

  // other options: every source drawn anew, the drawings gone
  r = build();
  EXPECT_EQ(r.out, kNoneFailed + written(2, 2));
  EXPECT_EQ(files_below(box.path("site")), kSiteFiles);
  EXPECT_EQ(count_of(box.read("site/src/a.c.html"), ".nas"), 0);
  EXPECT_EQ(broken_links(box.path("site")), std::vector<std::string>{});

  // and back: a site of the option is the one a clean build makes
  build({"--site-files"});
  Sandbox clean;
  std::filesystem::create_directories(clean.path("src"));
  clean.write("src/a.c", kLoop);
  clean.write("src/none.c", "int x;\n");
  clean.run({"-s", "-osite", "-v", "--site-files", "src"});
  EXPECT_EQ(contents_below(box.path("site")), contents_below(clean.path("site")));
}

// A site of an earlier version kept every drawing, whatever its options
// said: a run without the option draws it anew and removes them.
TEST_F(SiteSize, ASiteOfAnEarlierVersionLosesItsDrawings) {
  build({"--site-files"});
  std::string manifest = box.read("site/_kelt/manifest.txt");
  ASSERT_EQ(manifest.rfind("kelt-site 3\nO --site-files\n", 0), 0u) << manifest;
  box.write("site/_kelt/manifest.txt",
            "kelt-site 2\nO \n" + manifest.substr(std::string("kelt-site 3\nO --site-files\n").size()));
  RunResult r = build();
  EXPECT_EQ(r.out, kNoneFailed + written(2, 2));
  EXPECT_EQ(files_below(box.path("site")), kSiteFiles);
}

TEST_F(SiteSize, APictureInAPageIsCompact) {
  build();
  std::string page = box.read("site/src/a.c.html");
  size_t from = page.find("<svg ");
  size_t to = page.find("</svg>");
  ASSERT_NE(to, std::string::npos);
  std::string svg = page.substr(from, to - from);
  EXPECT_EQ(count_of(svg, "<style"), 0);
  EXPECT_EQ(count_of(svg, "<rect"), 0);
  EXPECT_EQ(count_of(svg, "xmlns"), 0);
  EXPECT_EQ(count_of(svg, " \""), 0);  // no value ends in blanks
  EXPECT_EQ(count_of(svg, "  "), 0);   // nor blanks stand between attributes
  // the boxes and texts keep the lines the marks go by
  EXPECT_EQ(count_of(svg, "<g class=\"nsd-loop\" data-line=\"3\" data-end=\"8\">"), 1);
  EXPECT_EQ(count_of(svg, "<g class=\"nsd-if\" data-line=\"4\" data-end=\"7\">"), 1);
  EXPECT_EQ(count_of(svg, " data-line=\"9\" data-end=\"9\">return a;</text>"), 1);
  // and the site's style sheet draws them as the picture's own style did
  std::string css = box.read("site/_kelt/site.css");
  EXPECT_EQ(count_of(css, ".kelt-picture svg { background: var(--ground); }"), 1);
  EXPECT_EQ(count_of(css, "font-family: monospace; font-size: 13.28px; white-space: pre;"), 1);
}

// The copy against the writer's own picture: what it leaves out is the
// style, the background and the blanks; every other element, attribute and
// text stays, whether the bytes come at once or one by one.
TEST(PictureCopy, KeepsEveryElementOfTheWritersPictureButItsStyleAndGround) {
  Sandbox box;
  box.write("a.c", kLoop);
  ASSERT_EQ(box.run({"-g", "-v", "a.c"}).exit_code, 0);
  std::string svg = box.read("a.svg");
  ASSERT_NE(svg.find("\"     "), std::string::npos) << "the writer keeps no room: nothing to test";
  std::string whole;
  PictureCopy all;
  all.put(whole, svg);
  std::string bytewise;
  PictureCopy each;
  for (char c : svg) each.put(bytewise, std::string_view(&c, 1));
  EXPECT_EQ(bytewise, whole);

  XmlDocument before = read_xml(svg);
  XmlDocument after = read_xml(whole);
  ASSERT_EQ(before.error, "");
  ASSERT_EQ(after.error, "");
  std::vector<XmlElement> expected;
  for (const XmlElement& e : before.elements) {
    if (e.name == "style" || (e.name == "rect" && e.attrs.at("width") == "100%")) continue;
    XmlElement kept = e;
    if (e.depth == 0) kept.attrs.erase("xmlns"), kept.attrs.erase("version");
    // the line ends between the root's children, less those of the two gone
    if (e.depth == 0) kept.text.resize(kept.text.size() - 2);
    for (auto& [name, value] : kept.attrs) value.erase(value.find_last_not_of(' ') + 1);
    expected.push_back(kept);
  }
  ASSERT_EQ(after.elements.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(after.elements[i].name, expected[i].name) << i;
    EXPECT_EQ(after.elements[i].attrs, expected[i].attrs) << i;
    EXPECT_EQ(after.elements[i].text, expected[i].text) << i;
  }
  EXPECT_EQ(count_of(whole, "  "), 0);
  // the style element and the ground alone are 251 bytes
  EXPECT_LT(whole.size() + 251, svg.size());
}

// A file of the site is written only when its bytes change: the same bytes
// leave it as it is; a shorter or a longer text that begins as the old one
// does, or one that differs after several spills of the buffer, replaces it
// whole.
TEST(PageFiles, AreWrittenOnlyWhenTheirBytesChange) {
  Sandbox box;
  std::string path = box.path("p.html");
  auto stamp = [&] { return stamps_below(box.dir()).at("p.html"); };
  auto write = [&](const std::string& text) {
    PageFile f;
    if (!f.open(SiteState{}, path)) return false;
    for (size_t at = 0; at < text.size(); at += 100 * 1024) {
      f.out() += text.substr(at, 100 * 1024);
      f.spill();
    }
    return f.close();
  };
  const std::string large(1000 * 1024, 'x');
  std::string middle = large;
  middle[700 * 1024] = 'y';
  const std::vector<std::string> texts = {"abc\n", "abc\n", "ab", "abcd", "zbcd", large,
                                          large, large + "y", middle, middle, large};
  FileStamp last{};
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(write(texts[i])) << i;
    EXPECT_EQ(box.read("p.html"), texts[i]) << i;
    bool same = i > 0 && texts[i] == texts[i - 1];
    EXPECT_EQ(stamp() == last, same) << i;
    last = stamp();
  }
  // a link at the name is replaced, never read or written through
  box.write("target", "abc\n");
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::symlink(box.path("target").c_str(), path.c_str()), 0);
  ASSERT_TRUE(write_if_changed(SiteState{}, path, "abc\n"));
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(box.read("target"), "abc\n");
}

TEST_F(SiteSize, AnUnchangedRerunWritesNothing) {
  build();
  std::map<std::string, FileStamp> before = stamps_below(box.path("site"));
  RunResult r = build();
  // a source kept from the last run prints nothing again
  EXPECT_EQ(r.out, written(2, 0));
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(stamps_below(box.path("site")), before);
}

// An unchanged rerun makes no page of the records again, but one that is
// gone (the index, a directory's page, the complex page, the search's
// table) comes back as it was, and so do the others with it.
TEST_F(SiteSize, AnUnchangedRerunPutsBackAPageOfTheRecordsThatIsGone) {
  build();
  std::map<std::string, std::string> before = contents_below(box.path("site"));
  for (const char* gone : {"index.html", "src/index.html", "_kelt/complex.html", "_kelt/search.js"}) {
    SCOPED_TRACE(gone);
    ASSERT_EQ(::unlink(box.path(std::string("site/") + gone).c_str()), 0);
    EXPECT_EQ(build().out, written(2, 0));
    EXPECT_EQ(contents_below(box.path("site")), before);
  }
}

// An edit that changes only the source's page rewrites it, the manifest
// (the source's hash) and the thumbnail of its picture; one that adds a
// function changes the index, the directory's page, the search and the
// source's links and names too.
TEST_F(SiteSize, AnEditRewritesOnlyTheFilesWhoseBytesChange) {
  build();
  std::map<std::string, FileStamp> first = stamps_below(box.path("site"));
  std::string edited = kLoop;
  edited.replace(edited.find("a = 1;"), 6, "a = 2;");
  box.write("src/a.c", edited);
  EXPECT_EQ(build().out, written(2, 1));
  std::map<std::string, FileStamp> second = stamps_below(box.path("site"));
  for (const std::string& f : kSiteFiles) {
    bool rewritten =
        f == "src/a.c.html" || f == "_kelt/manifest.txt" || f == "_kelt/complex/0.svg";
    EXPECT_EQ(second[f] == first[f], !rewritten) << f;
  }

  box.write("src/a.c", edited + "int g(void) { return 0; }\n");
  EXPECT_EQ(build().out, written(2, 1));
  std::map<std::string, FileStamp> third = stamps_below(box.path("site"));
  for (const std::string& f : kSiteFiles) {
    bool rewritten = f == "src/a.c.html" || f == "_kelt/manifest.txt" || f == "index.html" ||
                     f == "src/index.html" || f == "_kelt/search-0.js" || f == "_kelt/search.js" ||
                     f == "_kelt/x/src/a.c.js" || f == "_kelt/x/src/a.c.u";
    EXPECT_EQ(third[f] == second[f], !rewritten) << f;
  }
  EXPECT_NE(box.read("site/src/index.html").find("<span>2 functions</span>"), std::string::npos);
}

}  // namespace
}  // namespace kelt::test
