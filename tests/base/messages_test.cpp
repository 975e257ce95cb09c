#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/failure.h"
#include "e2e/harness.h"
#include "base/messages.h"

namespace kelt {
namespace {

using test::RunResult;
using test::Sandbox;

TEST(Messages, LookupFallsBackOutsideOneToNineteen) {
  Console con;
  EXPECT_STREQ(msg_text(con, 0), "Quarle Text 0 not specified");
  EXPECT_STREQ(msg_text(con, 20), "Quarle Text 20 not specified");
  EXPECT_STREQ(msg_text(con, -1), "Quarle Text -1 not specified");
  EXPECT_STREQ(err_text(con, 20), "Structogramm generator error 20");
}

TEST(Messages, PlaceholderEntriesAreTheirOwnText) {
  Console con;
  EXPECT_STREQ(msg_text(con, 7), "Quarle Text 07 not specified");
  EXPECT_STREQ(msg_text(con, 19), "Quarle Text 19 not specified");
  EXPECT_STREQ(err_text(con, 16), "Program error not specified");
  EXPECT_STREQ(err_text(con, 15), "Invalid parameter '%s'");
}

// A console's hooks reach the object they were set with: the sync runs
// before each line, the copy gets each line but not the trace.
TEST(Console, HooksReachTheirTarget) {
  struct Target {
    int syncs = 0;
    std::vector<std::string> lines;
  };
  Sandbox box;
  RunResult r = box.run_child([] {
    Console console;
    Target target;
    set_console_sync(console, [&target] {
      ++target.syncs;
      std::printf("<sync %d>", target.syncs);
    });
    set_console_copy(console, [&target](const char* line) { target.lines.emplace_back(line); });
    print_line(console, "one");
    print_fmt(console, "%s %d", "two", 2);
    print_trace(console, "trace %c\n", 'x');
    if (target.lines != std::vector<std::string>{"one", "two 2"}) std::exit(3);
    set_console_sync(console, nullptr);
    print_msg(console, kMsgNormalEnd);
  });
  EXPECT_EQ(r.out,
            "<sync 1>one\n<sync 2>two 2\n<sync 3>trace x\n"
            "Structogramm Generator Version 2.13 normal end\n");
  EXPECT_EQ(r.exit_code, 0);
}

// Two consoles with copy hooks of their own, used in turn: each line goes to
// the copy of the console it was printed on, and to standard output once.
TEST(Console, TwoConsolesKeepTheirCopiedLinesApart) {
  Sandbox box;
  RunResult r = box.run_child([] {
    std::vector<std::string> first_lines;
    std::vector<std::string> second_lines;
    Console first;
    Console second;
    set_console_copy(first, [&first_lines](const char* line) { first_lines.emplace_back(line); });
    set_console_copy(second,
                     [&second_lines](const char* line) { second_lines.emplace_back(line); });
    print_line(first, "one");
    print_fmt(second, "two %d", 2);
    print_err(first, kErrWorkfile);
    errno = EACCES;
    print_sys_error(second, "creat");
    if (first_lines != std::vector<std::string>{"one", "Workfile cannot be created"}) std::exit(3);
    if (second_lines != std::vector<std::string>{"two 2", "'creat' error 13"}) std::exit(4);
  });
  EXPECT_EQ(r.out, "one\ntwo 2\nWorkfile cannot be created\n'creat' error 13\n");
  EXPECT_EQ(r.exit_code, 0);
}

// Two consoles format their fallback texts in buffers of their own.
TEST(Console, FallbackTextsStayWithTheirConsole) {
  Console first;
  Console second;
  const char* a = msg_text(first, 30);
  const char* b = err_text(second, 31);
  EXPECT_STREQ(a, "Quarle Text 30 not specified");
  EXPECT_STREQ(b, "Structogramm generator error 31");
}

// A fatal failure prints its line and ends the run with its code, thrown to
// where the run began.
TEST(Console, FatalFailureThrowsItsCodeAfterItsLine) {
  Sandbox box;
  RunResult r = box.run_child([] {
    Console console;
    try {
      errno = ENOSPC;
      fatal_sys_error(console, "write", 255);
    } catch (const RunFailure& failure) {
      std::printf("caught %d\n", failure.exit_code);
    }
    try {
      fatal_past_bound(console, "past %lld", 1024, 2);
    } catch (const RunFailure& failure) {
      std::printf("caught %d\n", failure.exit_code);
    }
  });
  EXPECT_EQ(r.out, "'write' error 28\ncaught 255\npast 1024\ncaught 2\n");
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
}  // namespace kelt
