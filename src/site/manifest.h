// The manifest of a site (_kelt/manifest.txt): the options it was drawn
// with and the record of every source, with the hash of its content, so
// that a later run redraws only what changed.
#pragma once

#include <string>
#include <vector>

#include "site/site_state.h"
#include "site/source_record.h"

namespace kelt {

struct Manifest {
  std::string options;
  std::vector<SourceRecord> records;  // sorted by rel
  // whether its sources keep their drawing and picture in the site: those
  // of earlier versions always did
  bool drawings = false;
};

// Whether a site drawn with the options of key (as the manifest keeps them)
// keeps each source's drawing and picture.
bool keeps_drawings(const std::string& key);

// false when there is no readable manifest at path, or it is not one.
bool read_manifest(const std::string& path, Manifest& m);
// Whether the file at path begins as a manifest does.
bool begins_as_manifest(const std::string& path);
// false, with errno set, when it cannot be written.
bool write_manifest(const SiteState& st, const std::string& path, const Manifest& m);
// The same of the options and the records, which stay where they are.
bool write_manifest(const SiteState& st, const std::string& path, const std::string& options,
                    const std::vector<const SourceRecord*>& records);

}  // namespace kelt
