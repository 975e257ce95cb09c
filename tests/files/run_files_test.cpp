// The run's own workfile: a file without a name, made either way, and the
// directory a derived name leads into.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "files/run_files.h"

namespace kelt::test {
namespace {

TEST(PrivateFiles, DirectoryOfAName) {
  struct Case {
    const char* name;
    const char* dir;
  };
  for (const Case& c : {Case{"prog.nas", "."}, Case{"sub.dir/prog.nas", "sub.dir"},
                        Case{"/prog.nas", "/"}, Case{"a/b/prog.nas", "a/b"}, Case{"../prog.nas", ".."}})
    EXPECT_EQ(directory_of(c.name), c.dir) << c.name;
}

// The workfile's mode: owner only.
constexpr int kOwnerOnly = S_IRUSR | S_IWUSR;

// Both ways give a file that can be written and read back, that no name in
// the directory leads to, and that no other process can open by a name.
TEST(PrivateFiles, UnnamedFilesLeaveNoName) {
  using Maker = int (*)(const std::string&, const char*&);
  Maker unnamed = [](const std::string& dir, const char*& call) {
    return create_unnamed(dir, kOwnerOnly, call);
  };
  for (Maker make : {unnamed, Maker{create_unique_unlinked}}) {
    Sandbox box;
    const char* call = nullptr;
    int fd = make(box.dir(), call);
    ASSERT_GE(fd, 0) << call;
    EXPECT_EQ(box.files(), std::vector<std::string>{});
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_nlink, 0u);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(::pwrite(fd, "abc", 3, 0), 3);
    char back[4] = {};
    EXPECT_EQ(::pread(fd, back, 3, 0), 3);
    EXPECT_EQ(std::string(back), "abc");
    ::close(fd);
  }
}

// A directory that is not there: the failure is the creation's, with its errno.
TEST(PrivateFiles, UnnamedFileInAMissingDirectory) {
  Sandbox box;
  const char* call = nullptr;
  EXPECT_EQ(create_unnamed(box.path("missing"), kOwnerOnly, call), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_STREQ(call, "creat");
}

}  // namespace
}  // namespace kelt::test
