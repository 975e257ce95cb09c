// Reading a built site back: its files, the links of its pages, and the
// tools that check it (an HTML validator from npm, a browser driver).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kelt::test {

// The files below dir, as paths relative to it, sorted.
std::vector<std::string> files_below(const std::string& dir);

// Everything below dir, by path relative to it: the bytes of a regular
// file, "dir" for a directory and "link to <target>" for a link, so that
// two sites compare byte for byte.
std::map<std::string, std::string> contents_below(const std::string& dir);

// The values of every attribute name="..." in html, entities decoded.
std::vector<std::string> attribute_values(const std::string& html, const std::string& name);

// Every href and src of every page of the site at dir that does not lead to
// an existing file below dir, or to an id on the page it names, one line
// each ("page: href"); a link that leaves the site counts too.
std::vector<std::string> broken_links(const std::string& dir);

// One row of a piece of the search index.
struct SearchRow {
  std::string name;
  std::string page;  // the page's URL, from the site's root
  std::string anchor;
  std::string line;
};

// The rows of a piece (_kelt/search-<n>.js), in their order.
std::vector<SearchRow> search_rows(const std::string& js);

// Every search row of the site at dir whose page or anchor does not exist,
// one line each ("piece: page#anchor").
std::vector<std::string> broken_search_rows(const std::string& dir);

// Runs html-validate (tools: node_tools()) over every page of the site at
// dir, its report into the file report; true when every page is valid.
bool pages_valid(const std::string& tools, const std::string& dir, const std::string& report);

// How often part occurs in text (overlapping ones too).
int count_of(const std::string& text, const std::string& part);

// The test's npm tools (tests/site/node/node_modules); empty when they are
// not installed.
std::string node_tools();

}  // namespace kelt::test
