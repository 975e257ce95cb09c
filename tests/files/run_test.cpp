// The parts of a run: ctx_init and the run's files work on the parts they
// are given.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "files/run.h"
#include "files/run_parts.h"

namespace kelt::test {
namespace {

// A run of its own: -x and -p40 in its settings, a console, a record and
// files of its own.
using OwnRun = RunParts;

Options no_controls_width_40() {
  Options opt;
  opt.no_controls = true;
  opt.page_width = 40;
  return opt;
}

// ctx_init allocates the buffers of the record, the workfile and the
// console it is given; the console's are the command's, made by its first
// run and kept by every later one.
TEST(Run, CtxInitFillsThePartsItIsGiven) {
  OwnRun own(no_controls_width_40());
  ASSERT_EQ(ctx_init(own.run), 0);
  ASSERT_NE(own.ctx.line_buf, nullptr);
  EXPECT_EQ(own.ctx.line_buf[0], '\0');
  EXPECT_NE(own.con.text_buf, nullptr);
  EXPECT_NE(own.con.msg_buf, nullptr);
  const WorkBuffer& b = own.files->workfile.wbuf;
  ASSERT_NE(b.base, nullptr);
  EXPECT_EQ(b.text - b.base, kHeaderSize);
  EXPECT_EQ(b.end - b.base, kWbufSize);
  char* text = own.con.text_buf;
  char* msg = own.con.msg_buf;
  run_files_reset(own.run);
  std::free(own.ctx.line_buf);
  own.ctx.line_buf = nullptr;
  ASSERT_EQ(ctx_init(own.run), 0);
  EXPECT_EQ(own.con.text_buf, text);
  EXPECT_EQ(own.con.msg_buf, msg);
  run_files_reset(own.run);
  std::free(own.ctx.line_buf);
}

// The run's workfile leaves no name in the directory of its output, and a
// directory that is not there is said on the run's own console, whose copy
// gets the lines.
TEST(Run, WorkfileOfARunOfItsOwn) {
  Sandbox box;
  RunResult r = box.run_child([&box] {
    OwnRun own{Options{}};
    set_console_copy(own.con, [](const char* line) { std::fprintf(stderr, "%s\n", line); });
    if (ctx_init(own.run) != 0) std::_Exit(101);
    own.ctx.nas_name = box.path("prog.nas");
    if (!open_workfile(own.run, "", false)) std::_Exit(102);
    struct stat st;
    if (::fstat(own.files->workfile.handle, &st) != 0 || st.st_nlink != 0) std::_Exit(103);
    close_workfile(own.run, true);
    own.ctx.nas_name = box.path("missing/prog.nas");
    if (open_workfile(own.run, "", false)) std::_Exit(104);
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_EQ(r.out, "'creat' error 02\nWorkfile cannot be created\n");
  EXPECT_EQ(r.err, r.out);  // the copy got every line
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.files(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelt::test
