// The parts of a site on their own: escaping, the records that carry a
// source's result, and the search index in pieces.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "site/html.h"
#include "site/manifest.h"
#include "site/page_file.h"
#include "site/search_index.h"
#include "site/site_check.h"
#include "site/site_dir.h"
#include "site/site_paths.h"
#include "site/site_state.h"
#include "site/source_record.h"

namespace kelt::test {
namespace {

struct EscapeCase {
  std::string text;
  std::string as_html;
  std::string as_url;
};

const EscapeCase kEscapes[] = {
    {"a<b && c>\"d\" 'e'", "a&lt;b &amp;&amp; c&gt;&quot;d&quot; &#39;e&#39;",
     "a%3Cb%20%26%26%20c%3E%22d%22%20%27e%27"},
    {"dir/odd #1 %.c", "dir/odd #1 %.c", "dir/odd%20%231%20%25.c"},
    {"\tx\x01\n", "\tx\xEF\xBF\xBD\n", "%09x%01%0A"},
    // UTF-8 stays, a byte that is no UTF-8 is read as Latin-1
    {"Gr\xC3\xBC\xC3\x9F"
     "e \xFC",
     "Gr\xC3\xBC\xC3\x9F"
     "e \xC3\xBC",
     "Gr%C3%BC%C3%9Fe%20%FC"},
};

TEST(SiteParts, TextBecomesHtmlAndUrlsAtOnePlace) {
  for (const EscapeCase& c : kEscapes) {
    EXPECT_EQ(html(c.text), c.as_html) << c.text;
    EXPECT_EQ(url_path(c.text), c.as_url) << c.text;
  }
  std::string js;
  put_js_string(js, "a\"b\\c\n</script>");
  EXPECT_EQ(js, "a\\\"b\\\\c\\u000a\\u003c/script>");
}

SourceRecord sample(const std::string& rel, std::vector<std::string> names) {
  SourceRecord r;
  r.rel = rel;
  r.page = page_of(rel);
  r.stem = stem_of(rel, false);
  r.hash = 0x0123456789abcdefull;
  r.console = {"2 : '{ (Begin)' structure not completed"};
  set_state(r, 4);
  int64_t line = 1;
  for (const std::string& n : names) r.functions.push_back({n, n + "-a", line++, 11, 1});
  return r;
}

TEST(SiteParts, ARecordAndTheManifestReadBackAsWritten) {
  SourceRecord r = sample("dir/a b.c", {"f", "g"});
  EXPECT_EQ(r.state, SourceState::kOpen);
  EXPECT_EQ(r.at_line, 2);
  EXPECT_EQ(state_text(r), "left open at line 2");
  Sandbox box;
  Manifest m{"-m -p80", {r, sample("x.c", {})}};
  ASSERT_TRUE(write_manifest(SiteState{}, box.path("manifest.txt"), m));
  EXPECT_EQ(box.read("manifest.txt"),
            "kelt-site 3\nO -m -p80\n"
            "P 0123456789abcdef dir/a b.c\nS 1 2 4\nC 2 : '{ (Begin)' structure not completed\n"
            "F 1 11 1 f-a f\nF 2 11 1 g-a g\n"
            "P 0123456789abcdef x.c\nS 1 2 4\nC 2 : '{ (Begin)' structure not completed\n");
  Manifest back;
  ASSERT_TRUE(read_manifest(box.path("manifest.txt"), back));
  EXPECT_EQ(back.options, "-m -p80");
  ASSERT_EQ(back.records.size(), 2u);
  EXPECT_EQ(back.records[0].rel, "dir/a b.c");
  EXPECT_EQ(back.records[0].hash, r.hash);
  ASSERT_EQ(back.records[0].functions.size(), 2u);
  EXPECT_EQ(back.records[0].functions[1].name, "g");
  EXPECT_EQ(back.records[0].functions[1].anchor, "g-a");
  EXPECT_EQ(back.records[1].console, r.console);
  // anything else is no manifest: a user's file is never taken for one
  box.write("other.txt", "kelt-site 2\nO \nP xyz\n");
  EXPECT_FALSE(read_manifest(box.path("other.txt"), back));
  // a manifest of version 1 is read as it stands
  box.write("old.txt", "kelt-site 1\nO -m 100%\nP 0123456789abcdef a%20b.c\nS 0 0 0\n");
  ASSERT_TRUE(read_manifest(box.path("old.txt"), back));
  EXPECT_EQ(back.options, "-m 100%");
  ASSERT_EQ(back.records.size(), 1u);
  EXPECT_EQ(back.records[0].rel, "a%20b.c");
  EXPECT_EQ(back.records[0].page, "a%20b.c.html");
}

// No byte of a name, a console line or an option can end a record or add
// one: every one of them reads back as it was, and the manifest holds the
// lines of its two records alone.
TEST(SiteParts, NamesOfAnyBytesCannotForgeRecords) {
  const std::string forged = "\nP 0000000000000000 ../outside/thesis.c\nS 0 0 0";
  std::string every_byte;
  for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
  SourceRecord r = sample("src/x" + forged + ".c", {"f" + forged});
  r.console.push_back("a line" + forged + "%41");
  r.functions[0].anchor = "f a\n%";
  SourceRecord all = sample("d/" + every_byte, {});
  all.stem = "d/" + every_byte;  // whole-name drawings, a page of its own
  all.page = "d/" + every_byte + "-2.html";
  all.pending = true;
  Manifest m{"-p80" + forged, {r, all}};
  Sandbox box;
  ASSERT_TRUE(write_manifest(SiteState{}, box.path("manifest.txt"), m));
  std::string text = box.read("manifest.txt");
  // first line, options; P S C C F of one; P N S C of the other
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11) << text;
  Manifest back;
  ASSERT_TRUE(read_manifest(box.path("manifest.txt"), back));
  EXPECT_EQ(back.options, m.options);
  ASSERT_EQ(back.records.size(), 2u);
  EXPECT_EQ(back.records[0].rel, r.rel);
  EXPECT_EQ(back.records[0].console, r.console);
  EXPECT_EQ(back.records[0].functions[0].anchor, "f a\n%");
  EXPECT_EQ(back.records[0].functions[0].name, r.functions[0].name);
  EXPECT_FALSE(back.records[0].pending);
  EXPECT_EQ(back.records[1].rel, all.rel);
  EXPECT_EQ(back.records[1].stem, all.stem);
  EXPECT_EQ(back.records[1].page, all.page);
  EXPECT_TRUE(back.records[1].pending);
}

// A record whose names leave the site (a '..', an absolute path, an empty
// component) is never acted on: reading leaves it out; a '%' that is no
// escape makes the file no manifest.
TEST(SiteParts, RecordsThatLeaveTheSiteAreLeftOut) {
  Sandbox box;
  const char* kOutside[] = {
      "P 0123456789abcdef ../outside/thesis.c\n",
      "P 0123456789abcdef /etc/passwd\n",
      "P 0123456789abcdef a//b.c\n",
      "P 0123456789abcdef a/./b.c\n",
      "P 0123456789abcdef ok.c\nN ../x.html ok\n",
      "P 0123456789abcdef ok.c\nN ok.c.html %2E%2E/x\n",
      "P 0123456789abcdef %2E%2E/x.c\n",
  };
  for (const char* record : kOutside) {
    box.write("m.txt", std::string("kelt-site 2\nO \n") + record + "S 0 0 0\nP - in.c\nS 0 0 0\n");
    Manifest back;
    ASSERT_TRUE(read_manifest(box.path("m.txt"), back)) << record;
    ASSERT_EQ(back.records.size(), 1u) << record;
    EXPECT_EQ(back.records[0].rel, "in.c");
  }
  box.write("m.txt", "kelt-site 2\nO \nP - a%4.c\n");
  Manifest back;
  EXPECT_FALSE(read_manifest(box.path("m.txt"), back));
}

// A site of many functions gets many pieces: each within its bound, their
// names in order, every name in the piece whose range holds it, and every
// row naming the page of its own source.
TEST(SiteParts, TheSearchIndexComesInPiecesOfBoundedSize) {
  std::vector<SourceRecord> records;
  for (int s = 0; s < 40; ++s) {
    std::vector<std::string> names;
    for (int f = 0; f < 500; ++f)
      names.push_back("fn_" + std::to_string(f * 40 + s) + "_of_s" + std::to_string(s));
    records.push_back(sample("src/file" + std::to_string(s) + ".c", names));
  }
  Sandbox box;
  ASSERT_TRUE(write_search_index(SiteState{}, box.dir(), records));
  std::string table = box.read("search.js");
  size_t pieces = 0;
  size_t names = 0;
  std::string last_key;
  for (;; ++pieces) {
    std::string name = "search-" + std::to_string(pieces) + ".js";
    if (!box.exists(name)) break;
    std::string js = box.read(name);
    EXPECT_LE(js.size(), kPieceBytes + 256) << name;
    EXPECT_NE(table.find("," + std::to_string(js.size()) + "]"), std::string::npos) << name;
    for (const SearchRow& row : search_rows(js)) {
      std::string source = row.name.substr(row.name.find("_of_s") + 5);
      EXPECT_EQ(row.page, "src/file" + source + ".c.html") << row.name;
      EXPECT_LE(last_key, row.name);
      last_key = row.name;
      ++names;
    }
  }
  EXPECT_EQ(names, 40u * 500u);
  EXPECT_GT(pieces, 2u);
  EXPECT_EQ(std::count(table.begin(), table.end(), '['), static_cast<long>(pieces) + 1);
  // a smaller index removes the pieces it no longer has
  records.resize(1);
  ASSERT_TRUE(write_search_index(SiteState{}, box.dir(), records));
  EXPECT_TRUE(box.exists("search-0.js"));
  EXPECT_FALSE(box.exists("search-1.js"));
}

// The site's name: the title given, else the directory that holds every
// PATH, else the site's own directory.
TEST(SiteParts, TheTitleGivenNamesTheSiteElseItsPaths) {
  SiteState st;
  EXPECT_EQ(site_name_of(st, {"src/lib/a.c", "src/lib/b.c"}, "out"), "lib");
  EXPECT_EQ(site_name_of(st, {"src/lib/a.c", "src/b.c"}, "out"), "src");
  EXPECT_EQ(site_name_of(st, {"a.c"}, "web/out"), "out");
  set_site_title(st, "Kernel");
  EXPECT_EQ(site_name_of(st, {"src/lib/a.c"}, "out"), "Kernel");
  EXPECT_EQ(site_name_of(SiteState{}, {"src/lib/a.c"}, "out"), "lib");
}

// A file of the site is never written over a source that the state notes,
// by its name or through a link to it; a state that notes none refuses none.
TEST(SiteParts, NoPageIsWrittenOverASourceOfTheRun) {
  Sandbox box;
  box.write("a.c", "int a;\n");
  ASSERT_EQ(::symlink("a.c", box.path("a.html").c_str()), 0);
  struct stat file;
  ASSERT_EQ(::stat(box.path("a.c").c_str(), &file), 0);
  SiteState st;
  st.source_files.emplace(file.st_dev, file.st_ino);
  for (const char* name : {"a.c", "a.html"}) {
    errno = 0;
    EXPECT_FALSE(write_if_changed(st, box.path(name), "page\n")) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  EXPECT_EQ(box.read("a.c"), "int a;\n");
  EXPECT_TRUE(write_if_changed(st, box.path("b.html"), "page\n"));
  EXPECT_EQ(box.read("b.html"), "page\n");
  EXPECT_TRUE(write_if_changed(SiteState{}, box.path("a.html"), "page\n"));
  EXPECT_EQ(box.read("a.c"), "int a;\n");  // the link is replaced, not written through
  EXPECT_EQ(box.read("a.html"), "page\n");
}

}  // namespace
}  // namespace kelt::test
