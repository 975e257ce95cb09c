/*
 * Writes function entries to a temporary file as raw bytes and reads them back in the order they
 * were put. fidx_open comes before the puts, and fidx_rewind between the last put and the first
 * read.
 */
#include "workfile/function_index.h"

#include "base/exit_codes.h"
#include "base/messages.h"

namespace kelt {

void fidx_open(FunctionIndex& index) {
  index.index_file = std::tmpfile();
  if (index.index_file == nullptr) fatal_sys_error(index.con, "tmpfile", kExitFatal);
}

bool fidx_is_open(const FunctionIndex& index) { return index.index_file != nullptr; }

void fidx_put(FunctionIndex& index, const FunctionEntry& e) {
  if (std::fwrite(&e, sizeof e, 1, index.index_file) != 1)
    fatal_sys_error(index.con, "write", kExitFatal);
}

// The entries that still wait in the stream's buffer go out first.
void fidx_rewind(FunctionIndex& index) {
  if (std::fflush(index.index_file) != 0) fatal_sys_error(index.con, "write", kExitFatal);
  if (std::fseek(index.index_file, 0, SEEK_SET) != 0)
    fatal_sys_error(index.con, "lseek", kExitFatal);
}

bool fidx_next(FunctionIndex& index, FunctionEntry& e) {
  if (std::fread(&e, sizeof e, 1, index.index_file) == 1) return true;
  // A short read means the end of the index unless the stream's error flag is set.
  if (std::ferror(index.index_file)) fatal_sys_error(index.con, "read", kExitFatal);
  return false;
}

void fidx_close(FunctionIndex& index) {
  if (index.index_file != nullptr) std::fclose(index.index_file);
  // With the pointer null, a second close does nothing and fidx_is_open gives false.
  index.index_file = nullptr;
}

}  // namespace kelt
