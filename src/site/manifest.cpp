#include "site/manifest.h"

#include <fstream>

#include "site/page_file.h"

namespace kelt {
namespace {

constexpr const char* kFirstLine = "kelt-site 1";

}  // namespace

bool read_manifest(const std::string& path, Manifest& m) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line != kFirstLine) return false;
  if (!std::getline(in, line) || line.compare(0, 2, "O ") != 0) return false;
  m.options = line.substr(2);
  m.records.clear();
  SourceRecord r;
  bool any = false;
  while (std::getline(in, line)) {
    if (line[0] == 'P' && any) m.records.push_back(std::move(r));
    if (!read_record_line(r, line)) return false;
    any = true;
  }
  if (any) m.records.push_back(std::move(r));
  return true;
}

bool write_manifest(const std::string& path, const Manifest& m) {
  std::string text = std::string(kFirstLine) + "\nO " + m.options + '\n';
  for (const SourceRecord& r : m.records) put_record(text, r);
  return write_page_file(path, text);
}

}  // namespace kelt
