// The write-behind buffer at its end: what still waits when it goes (the
// process ending from inside a phase) is written; a write that fails then
// is reported and ends the process with 255, never passed over.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"
#include "workfile/write_behind.h"

namespace kelt::test {
namespace {

// Appends "abc" through a buffer on the file opened with access, and lets
// the buffer go with the bytes still waiting.
RunResult leave_waiting(const Sandbox& box, int access) {
  return box.run_child([access] {
    int fd = ::open("file", access);
    static char storage[64];
    static Console con;
    WriteBehind w(con, storage, sizeof storage);
    w.use(fd, "write-1");
    w.append(0, "abc", 3);
  });
}

// Written to a file opened for writing; to one opened for reading only the
// write fails with EBADF (9).
TEST(WriteBehind, TheLastWriteGoesOutOrIsReported) {
  struct Case {
    int access;
    std::string console;
    int exit_code;
    std::string file;
  };
  for (const Case& c : {Case{O_WRONLY, "", 0, "abc"}, Case{O_RDONLY, "'write-1' error 09\n", 255, ""}}) {
    Sandbox box;
    box.write("file", "");
    RunResult r = leave_waiting(box, c.access);
    EXPECT_EQ(r.out, c.console);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(box.read("file"), c.file);
  }
}

}  // namespace
}  // namespace kelt::test
