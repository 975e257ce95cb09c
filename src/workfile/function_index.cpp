#include "workfile/function_index.h"

#include <cerrno>
#include <cstdio>

#include "run/messages.h"

namespace kelt {
namespace {

constexpr int kFatal = 255;

std::FILE* index_file = nullptr;

}  // namespace

void fidx_open() {
  index_file = std::tmpfile();
  if (index_file == nullptr) fatal_sys_error("tmpfile", kFatal);
}

bool fidx_is_open() { return index_file != nullptr; }

void fidx_put(const FunctionEntry& e) {
  if (std::fwrite(&e, sizeof e, 1, index_file) != 1) fatal_sys_error("write", kFatal);
}

// The entries that still wait in the stream's buffer go out first.
void fidx_rewind() {
  if (std::fflush(index_file) != 0) fatal_sys_error("write", kFatal);
  if (std::fseek(index_file, 0, SEEK_SET) != 0) fatal_sys_error("lseek", kFatal);
}

bool fidx_next(FunctionEntry& e) {
  if (std::fread(&e, sizeof e, 1, index_file) == 1) return true;
  if (std::ferror(index_file)) fatal_sys_error("read", kFatal);
  return false;
}

void fidx_close() {
  if (index_file != nullptr) std::fclose(index_file);
  index_file = nullptr;
}

}  // namespace kelt
