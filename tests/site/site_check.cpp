/*
 * Reads a generated site back from disk and lists what does not fit together, using plain string
 * searches rather than an HTML or JavaScript parser. The link check and the search check both take
 * ids out of the page text and resolve URLs against the files on disk. Both return lines of text,
 * so an empty list means nothing was found broken. Nothing is kept between calls, so the site must
 * not be written while a check runs.
 */
#include "site/site_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace kelt::test {
namespace {

// A file that cannot be opened reads as empty, so callers that must tell missing from empty also
// ask is_file.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One pass from left to right, output never read again: "&amp;lt;" becomes "&lt;", not "<". Other
// entities stay as written.
std::string decode_entities(const std::string& v) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  for (size_t i = 0; i < v.size();) {
    bool done = false;
    for (const auto& [name, c] : kEntities) {
      if (v.compare(i, std::string(name).size(), name) == 0) {
        out += c;
        i += std::string(name).size();
        done = true;
        break;
      }
    }
    if (!done) out += v[i++];
  }
  return out;
}

// The caller must have checked that c is a hex digit. Setting bit 0x20 folds case: 'B' becomes
// 'b', which gives 11.
int hex(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

std::string percent_decode(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // Both digits must lie inside the string; a % without two hex digits after it is kept as it
    // is.
    if (v[i] == '%' && i + 2 < v.size() + 0 &&
        std::isxdigit(static_cast<unsigned char>(v[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(v[i + 2]))) {
      out += static_cast<char>(hex(v[i + 1]) * 16 + hex(v[i + 2]));
      i += 2;
    } else {
      out += v[i];
    }
  }
  return out;
}

bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> files_below(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(std::filesystem::relative(e.path(), dir).string());
  }
  // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
  std::sort(files.begin(), files.end());
  return files;
}

std::map<std::string, std::string> contents_below(const std::string& dir) {
  std::map<std::string, std::string> contents;
  namespace fs = std::filesystem;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string rel = e.path().lexically_relative(dir).string();  // a link not followed
    // The link test comes first because is_directory follows links and would record a link to a
    // directory as "dir".
    if (e.is_symlink()) contents[rel] = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_directory()) contents[rel] = "dir";
    else contents[rel] = read_all(e.path().string());
  }
  return contents;
}

std::vector<std::string> attribute_values(const std::string& html, const std::string& name) {
  std::vector<std::string> values;
  // The leading space keeps "id" from matching the end of "data-id".
  std::string key = " " + name + "=\"";
  for (size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
    size_t from = at + key.size();
    size_t to = html.find('"', from);
    if (to == std::string::npos) break;
    values.push_back(decode_entities(html.substr(from, to - from)));
  }
  return values;
}

std::vector<std::string> broken_links(const std::string& dir) {
  std::map<std::string, std::set<std::string>> ids;  // of every page read so far
  // Returning a reference is sound because a std::map does not move its entries when others are
  // added.
  auto ids_of = [&](const std::string& page) -> const std::set<std::string>& {
    auto it = ids.find(page);
    if (it != ids.end()) return it->second;
    std::vector<std::string> v = attribute_values(read_all(page), "id");
    return ids[page] = std::set<std::string>(v.begin(), v.end());
  };
  std::vector<std::string> broken;
  for (const std::string& rel : files_below(dir)) {
    if (rel.size() < 5 || rel.compare(rel.size() - 5, 5, ".html") != 0) continue;
    std::string page = dir + "/" + rel;
    std::string html = read_all(page);
    std::string here = std::filesystem::path(page).parent_path().string();
    std::vector<std::string> links = attribute_values(html, "href");
    std::vector<std::string> srcs = attribute_values(html, "src");
    links.insert(links.end(), srcs.begin(), srcs.end());
    for (const std::string& link : links) {
      size_t hash = link.find('#');
      // Split at # before decoding, so an encoded one stays in the file name: "a%23b.html#x" gives
      // the path "a#b.html" and the anchor "x".
      std::string path = percent_decode(link.substr(0, hash));
      std::string anchor = hash == std::string::npos ? "" : percent_decode(link.substr(hash + 1));
      std::string target = path.empty() ? page : here + "/" + path;
      // Tested on the undecoded link: a literal colon anywhere in it counts as leaving the site.
      bool leaves = link.find(':') != std::string::npos || (!path.empty() && path[0] == '/');
      std::error_code ec;
      std::string canonical = std::filesystem::weakly_canonical(target, ec).string();
      std::string root = std::filesystem::weakly_canonical(dir, ec).string();
      bool inside = canonical.compare(0, root.size(), root) == 0;
      bool ok = !leaves && inside && is_file(target);
      bool is_page = target.size() > 5 && target.compare(target.size() - 5, 5, ".html") == 0;
      // Anchors are looked up in .html targets only; for other files, existing is enough.
      if (ok && !anchor.empty() && is_page) ok = ids_of(target).count(anchor) > 0;
      if (!ok) broken.push_back(rel + ": " + link);
    }
  }
  return broken;
}

std::vector<SearchRow> search_rows(const std::string& js) {
  // These are the six-character escapes as they stand in the script's text, not the control
  // characters themselves.
  const std::string tab = "\\u0009", lf = "\\u000a";
  size_t pages_end = js.find("], \"");
  std::vector<std::string> pages;
  // Each step jumps past the closing quote to the next opening one, up to the "]" that ends the
  // page list.
  for (size_t at = js.find('"'); at < pages_end; at = js.find('"', js.find('"', at + 1) + 1))
    pages.push_back(js.substr(at + 1, js.find('"', at + 1) - at - 1));
  std::vector<SearchRow> rows;
  for (size_t at = pages_end + 4; at < js.size() && js.compare(at, 3, "\");") != 0;) {
    size_t end = js.find(lf, at);
    std::vector<std::string> f;
    for (size_t from = at, t; from < end; from = t + tab.size()) {
      // The cap at end keeps a tab of the next row out of this one. An empty field between two
      // tabs is still stored, which the anchor relies on.
      t = std::min(js.find(tab, from), end);
      f.push_back(js.substr(from, t - from));
    }
    if (f.size() != 4) break;
    // The second field is an index into pages. One out of range gives an empty page, which
    // broken_search_rows then reports, as no file matches it.
    size_t page = std::stoul(f[1]);
    // an empty anchor is the name's
    rows.push_back({f[0], page < pages.size() ? pages[page] : "", f[2].empty() ? f[0] : f[2], f[3]});
    at = end + lf.size();
  }
  return rows;
}

std::vector<std::string> broken_search_rows(const std::string& dir) {
  std::vector<std::string> broken;
  for (int n = 0;; ++n) {
    std::string piece = dir + "/_kelt/search-" + std::to_string(n) + ".js";
    // Pieces are numbered from 0 without gaps; the first one that cannot be read ends the search.
    if (::access(piece.c_str(), R_OK) != 0) break;
    for (const SearchRow& row : search_rows(read_all(piece))) {
      std::string page = dir + "/" + percent_decode(row.page);
      std::vector<std::string> ids = attribute_values(read_all(page), "id");
      if (!is_file(page) || std::find(ids.begin(), ids.end(), row.anchor) == ids.end())
        broken.push_back("search-" + std::to_string(n) + ": " + row.page + "#" + row.anchor);
    }
  }
  return broken;
}

bool pages_valid(const std::string& tools, const std::string& dir, const std::string& report) {
  // The shell changes into dir first, so relative tools or report paths would be taken from there.
  // The quoted paths must hold no single quote, and page names no blanks, since the shell splits
  // find's output.
  std::string command = "cd '" + dir + "' && '" + tools + "/.bin/html-validate' --config '" +
                        KELT_SOURCE_DIR +
                        "/tests/site/node/htmlvalidate.json' --formatter text $(find . -name "
                        "'*.html' | sort) > '" + report + "' 2>&1";
  return std::system(command.c_str()) == 0;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string node_tools() {
  std::string dir = std::string(KELT_SOURCE_DIR) + "/tests/site/node/node_modules";
  // Both packages must be present; one alone counts as not installed.
  return ::access((dir + "/puppeteer-core").c_str(), R_OK) == 0 &&
                 ::access((dir + "/html-validate").c_str(), R_OK) == 0
             ? dir
             : "";
}

}  // namespace kelt::test
