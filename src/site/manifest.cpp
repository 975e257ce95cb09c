#include "site/manifest.h"

#include <fstream>

#include "site/page_file.h"
#include "site/record_text.h"

namespace kelt {
namespace {

// Manifests of version 1 are read too: their fields are not encoded.
constexpr const char* kFirstLine = "kelt-site 2";
constexpr const char* kFirstLineOf1 = "kelt-site 1";

// A record with a name that leaves the site is never acted on: left out.
void keep(Manifest& m, SourceRecord& r) {
  if (inside_site(r)) m.records.push_back(std::move(r));
}

}  // namespace

bool read_manifest(const std::string& path, Manifest& m) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || (line != kFirstLine && line != kFirstLineOf1)) return false;
  bool encoded = line == kFirstLine;
  if (!std::getline(in, line) || line.compare(0, 2, "O ") != 0) return false;
  if (!encoded) m.options = line.substr(2);
  else if (!read_field(std::string_view(line).substr(2), m.options)) return false;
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
  return std::getline(in, line) && (line == kFirstLine || line == kFirstLineOf1);
}

bool write_manifest(const SiteState& st, const std::string& path, const Manifest& m) {
  std::string text = std::string(kFirstLine) + "\nO ";
  put_field(text, m.options, Field::kText);
  text += '\n';
  for (const SourceRecord& r : m.records) put_record(text, r);
  return write_page_file(st, path, text);
}

}  // namespace kelt
