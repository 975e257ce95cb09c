// The page of one source: its name and state, the contents list of its
// functions, then every function in source order with its doc comment, its
// picture and its numbered source lines, and the lines between them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "site/site_state.h"
#include "site/source_record.h"

namespace kelt {

struct PageFunction {
  const SiteFunction* f = nullptr;
  int64_t end_line = 0;  // the line of its body's end
  std::string picture;   // the file of its picture; empty when it has none
};

struct PageInput {
  const SourceRecord* record = nullptr;
  std::string source;  // the source file to read the lines from
  std::string site;    // the site's name, for the way back to the index
  bool drawing_links = false;  // to the source's .nas and .svg
  std::vector<PageFunction> functions;
  bool modern = false;  // -m: how the lines are read for their colours and names
};

// Writes the page to file, and the names its functions use into uses
// (NameUses::text); false, with errno set, when it cannot be written.
bool write_source_page(const SiteState& st, const std::string& file, const PageInput& in,
                       std::string& uses);

// The frame of every page around its body.
void put_page_start(std::string& out, const std::string& title, const std::string& root,
                    const std::string& site);
void put_page_end(std::string& out);

}  // namespace kelt
