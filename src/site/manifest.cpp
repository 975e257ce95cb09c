#include "site/manifest.h"

#include <fstream>

#include "site/page_file.h"
#include "site/record_text.h"

namespace kelt {
namespace {

// Manifests of versions 1 and 2 are read too: those of 1 do not encode their
// fields, and the sites of both keep every drawing and picture.
constexpr const char* kFirstLine = "kelt-site 3";
constexpr const char* kFirstLineOf2 = "kelt-site 2";
constexpr const char* kFirstLineOf1 = "kelt-site 1";

bool first_line(const std::string& line) {
  return line == kFirstLine || line == kFirstLineOf2 || line == kFirstLineOf1;
}

// A record with a name that leaves the site is never acted on: left out.
void keep(Manifest& m, SourceRecord& r) {
  r.functions.shrink_to_fit();
  if (inside_site(r)) m.records.push_back(std::move(r));
}

}  // namespace

bool read_manifest(const std::string& path, Manifest& m) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || !first_line(line)) return false;
  bool encoded = line != kFirstLineOf1;
  bool current = line == kFirstLine;
  if (!std::getline(in, line) || line.compare(0, 2, "O ") != 0) return false;
  if (!encoded) m.options = line.substr(2);
  else if (!read_field(std::string_view(line).substr(2), m.options)) return false;
  m.drawings = !current || keeps_drawings(m.options);
  m.records.clear();
  SourceRecord r;
  bool any = false;
  while (std::getline(in, line)) {
    if (line.starts_with('P') && any) keep(m, r);
    if (!read_record_line(r, line, encoded)) return false;
    any = true;
  }
  if (any) keep(m, r);
  return true;
}

bool begins_as_manifest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  return std::getline(in, line) && first_line(line);
}

bool keeps_drawings(const std::string& key) {
  return (' ' + key + ' ').find(" --site-files ") != std::string::npos;
}

// Written as it is made, a record at a time: the manifest of a large tree
// is tens of megabytes.
bool write_manifest(const SiteState& st, const std::string& path, const std::string& options,
                    const std::vector<const SourceRecord*>& records) {
  PageFile file;
  if (!file.open(st, path)) return false;
  std::string& text = file.out();
  text = std::string(kFirstLine) + "\nO ";
  put_field(text, options, Field::kText);
  text += '\n';
  for (const SourceRecord* r : records) {
    put_record(text, *r);
    file.spill();
  }
  return file.close();
}

bool write_manifest(const SiteState& st, const std::string& path, const Manifest& m) {
  std::vector<const SourceRecord*> records;
  for (const SourceRecord& r : m.records) records.push_back(&r);
  return write_manifest(st, path, m.options, records);
}

}  // namespace kelt
