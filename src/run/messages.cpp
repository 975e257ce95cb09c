/*
 * Turns message and error numbers into texts and writes them to standard output. Numbered texts
 * come from two tables through one lookup; plain and formatted lines all end in print_line, which
 * first runs the sync hook, then writes, then passes the line to the copy hook. Trace output goes
 * out by itself, with the sync but without the copy. The fatal functions print through the same
 * path and then end the process. Hooks and the buffers of the run context are process-wide state.
 */
#include "run/messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "run/context.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

inline constexpr int kTextCount = 20;

// The position in the table is the message number, so rows must not move, and unused numbers keep
// a filler. Entry 0 is the format for numbers outside the table. Texts with a conversion, such as
// 5 and 6, must go through print_fmt: print_msg would show the "%d" itself.
const char* const kMessages[kTextCount] = {
    "Quarle Text %d not specified",
    "Structogramm Generator Version 2.13 started",
    "Structogramm Generator Version 2.13 normal end",
    "Structogramm Generator Version 2.13 abnormal termination",
    "Syntax is:\n"
    "   kelt  <filename>        = source file name\n"
    "         [-b<blocksize>]   = minimum columns per block (6<8<100)\n"
    "         [-c]              = keep comments behind structure blocks\n"
    "         [-e<emptysize>]   = absolute columns per empty block (2<100)\n"
    "         [-er<emptysize>]  = minimum columns per empty block (2<4<100)\n"
    "         [-k] [-kc] [-ks]  = keep blanks / total / in comments /in strings\n"
    "         [-p<linesize>]    = columns per page (10<162<1000)\n"
    "         [-t] [-tf] [-ts]  = trace / global / functions / structures\n"
    "         [-v]              = no version message\n"
    "         [-x]              = no page control",
    "Structogramm output width is %d pages",
    "Structogramm file '%s' generated",
    "Quarle Text 07 not specified",
    "Quarle Text 08 not specified",
    "Quarle Text 09 not specified",
    "Quarle Text 10 not specified",
    "Quarle Text 11 not specified",
    "Quarle Text 12 not specified",
    "Quarle Text 13 not specified",
    "Quarle Text 14 not specified",
    "Quarle Text 15 not specified",
    "Quarle Text 16 not specified",
    "Quarle Text 17 not specified",
    "Quarle Text 18 not specified",
    "Quarle Text 19 not specified",
};

// Numbered like kMessages. The arguments given to print_fmt must match the row: 9 and 11 take a
// long and then a string, 15 a string alone.
const char* const kErrors[kTextCount] = {
    "Structogramm generator error %d",
    "System error during initialisation",
    "Source file could not be opened",
    "Source-filename missing or invalid",
    "Invalid option",
    "Program error not specified",
    "'%s' error %02d",
    "Workfile cannot be created",
    "Output file cannot be created",
    "%ld : '%s' structure not completed",
    "'%s' error %02d",
    "%ld : '%s' structure not allowed here",
    "No structure statement encountered",
    "Structogramm file cannot be reopened",
    "Structogramm workfile cannot be opened",
    "Invalid parameter '%s'",
    "Program error not specified",
    "Structogramm picture cannot be written",
    "Program error not specified",
    "Program error not specified",
};

// Both hooks are optional; null means that the step is skipped.
void (*sync_writes)() = nullptr;
void (*copy_lines)(const char* line) = nullptr;

void console_sync() {
  if (sync_writes != nullptr) sync_writes();
}

// Before ctx_init (or if it failed) fallbacks go to a buffer of our own.
char fallback_buf[kTextBufSize];

// Numbers 1 to 19 return the constant row. Any other, 0 included, is formatted with row 0 into a
// shared buffer, so that result lasts only until the next such lookup.
const char* lookup(const char* const table[], int n) {
  if (n >= 1 && n < kTextCount) return table[n];
  char* out = ctx.text_buf ? ctx.text_buf : fallback_buf;
  std::snprintf(out, kTextBufSize, table[0], n);
  return out;
}

}  // namespace

const char* msg_text(int n) { return lookup(kMessages, n); }
const char* err_text(int n) { return lookup(kErrors, n); }

void set_console_sync(void (*sync)()) { sync_writes = sync; }

void set_console_copy(void (*copy)(const char* line)) { copy_lines = copy; }

void print_trace(const char* format, ...) {
  // The format brings its own line end; none is added here, and the copy hook does not see trace
  // output.
  console_sync();
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

// A console line goes out whole; a failed write to standard output is ignored.
void print_line(const char* text) {
  console_sync();
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  // The copy gets the text without the line end.
  if (copy_lines != nullptr) copy_lines(text);
}

void print_msg(int n) { print_line(msg_text(n)); }
void print_err(int n) { print_line(err_text(n)); }

void print_fmt(const char* format, ...) {
  char local[kMsgBufSize];
  char* buf = ctx.msg_buf ? ctx.msg_buf : local;
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass over the same arguments needs this copy.
  va_copy(again, args);
  int needed = std::vsnprintf(buf, kMsgBufSize, format, args);
  va_end(args);
  // The count leaves out the closing null: a result equal to kMsgBufSize has already lost its last
  // character and is formatted again at full length. A negative result prints nothing.
  if (needed >= kMsgBufSize) {
    std::string whole(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(whole.data(), whole.size(), format, again);
    print_line(whole.c_str());
  } else if (needed >= 0) {
    print_line(buf);
  }
  va_end(again);
}

void print_sys_error(const char* call) {
  // Saved first, since the calls that print the line may change errno.
  int error = errno;
  print_fmt(err_text(kErrSystem), call, error);
}

void fatal_sys_error(const char* call, int exit_code) {
  // Null means that the caller has already printed its own line.
  if (call != nullptr) print_sys_error(call);
  std::exit(exit_code);
}

// The format must take a long long, as bound is widened to that before printing.
void fatal_past_bound(const char* format, int64_t bound, int exit_code) {
  print_fmt(format, static_cast<long long>(bound));
  fatal_sys_error(nullptr, exit_code);
}

}  // namespace kelt
