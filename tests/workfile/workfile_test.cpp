// The workfile's state at the end of a run: a run that ended at a failure
// keeps what it wrote (the records still waiting in memory go out), one that
// is forgotten leaves the file as the system has it.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/harness.h"
#include "base/context.h"
#include "base/options.h"
#include "workfile/workfile.h"

namespace kelt::test {
namespace {

// Puts the text "abc" as one record into the file and lets it wait in
// memory; settle writes it out, forget drops it. The child prints the
// file's size.
RunResult put_and_end(const Sandbox& box, bool settle) {
  return box.run_child([settle] {
    static Console con;
    static const Settings s = settings_for(Options{});
    static Workfile w{con, s};
    w.handle = ::open("prog.wrk", O_RDWR | O_CREAT | O_TRUNC, 0600);
    int handle = w.handle;
    static char text[kWbufSize];
    w.wbuf = {text, text + kHeaderSize, text + kHeaderSize, text + kWbufSize};
    wrk_start(w, int64_t{1} << 20);
    wrk_put_text(w, "abc", 3);
    wrk_flush(w);
    if (settle) wrk_settle(w);
    else wrk_forget(w);
    // the file as it is now, not as the end of the process leaves it
    std::printf("%lld", static_cast<long long>(::lseek(handle, 0, SEEK_END)));
    std::fflush(stdout);
    std::_Exit(0);
  });
}

TEST(Workfile, ARunEndedAtAFailureKeepsWhatItWrote) {
  Sandbox box;
  RunResult r = put_and_end(box, true);
  EXPECT_EQ(r.out, "6");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read("prog.wrk"), std::string("\x06\x00\x01" "abc", 6));
}

TEST(Workfile, AForgottenWorkfileGetsNothingMore) {
  Sandbox box;
  RunResult r = put_and_end(box, false);
  EXPECT_EQ(r.out, "0");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.read("prog.wrk"), "");
}

}  // namespace
}  // namespace kelt::test
