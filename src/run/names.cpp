#include "run/names.h"

#include "run/context.h"

namespace kelt {

size_t base_length(const std::string& path) {
  size_t last = path.rfind('/');
  size_t start = last == std::string::npos ? 0 : last + 1;
  size_t first = path.find_first_not_of('.', start);
  if (first == std::string::npos) return path.size();
  size_t dot = path.find('.', first);
  return dot == std::string::npos ? path.size() : dot;
}

void make_name(std::string& field, const char* extension) {
  const std::string& src = run_ctx.src_name;
  field.assign(src, 0, base_length(src));
  field += extension;
}

}  // namespace kelt
