/*
 * Derives output file names from the source name in the run context: beside the source, or under
 * the output directory once one is set.
 */
#include "run/names.h"

#include "run/context.h"

namespace kelt {

size_t base_length(const std::string& path) {
  size_t last = path.rfind('/');
  size_t start = last == std::string::npos ? 0 : last + 1;
  // Searching behind the last slash keeps dots in directory names out of it: dir.d/x stays whole,
  // src/a.tar.c gives 5.
  size_t first = path.find_first_not_of('.', start);
  if (first == std::string::npos) return path.size();
  size_t dot = path.find('.', first);
  return dot == std::string::npos ? path.size() : dot;
}

namespace {

std::string out_dir;

}  // namespace

void set_output_dir(const std::string& dir) { out_dir = dir; }
const std::string& output_dir() { return out_dir; }

void make_name(std::string& field, const char* extension) {
  const std::string& src = run_ctx.src_name;
  if (out_dir.empty()) {
    field.assign(src, 0, base_length(src));
  } else {
    std::string rel = site_rel(src);
    // With out as directory, src/a.c and ".nas" give out/src/a.nas.
    field = out_dir + '/' + rel.substr(0, base_length(rel));
  }
  field += extension;
}

std::string site_rel(const std::string& path) {
  std::string rel;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    // Dropping these parts and empty ones makes the result relative: /lib//./x.c becomes lib/x.c.
    if (!part.empty() && part != "." && part != "..") {
      if (!rel.empty()) rel += '/';
      rel += part;
    }
    at = slash + 1;
  }
  return rel;
}

}  // namespace kelt
