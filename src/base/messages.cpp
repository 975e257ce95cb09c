/*
 * Finds the numbered messages and errors in two tables and prints console lines to standard
 * output. Formatted, numbered and system error lines all end in print_line, which runs the sync
 * hook, writes the line and passes it to the copy hook. Trace output shares only the sync step.
 * The fatal functions print first and then throw through fail_run, so they never return.
 */
#include "base/messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/failure.h"

namespace kelt {
namespace {

// Shared by both tables and by the range check in lookup; a table with fewer texts would compile
// and hold null pointers at its end.
inline constexpr int kTextCount = 20;

// A text's position is its number. Entry 0 is the format for numbers outside the table, so it must
// take exactly one int.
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

// Numbers 1 to 19 give the table's own string; any other is formatted with entry 0, so error 25
// reads "Structogramm generator error 25". That result lies in a buffer of the console and lasts
// only until the next such number overwrites it.
const char* lookup(Console& console, const char* const table[], int n) {
  if (n >= 1 && n < kTextCount) return table[n];
  char* out = console.text_buf ? console.text_buf : console.fallback;
  std::snprintf(out, kTextBufSize, table[0], n);
  return out;
}

void console_sync(const Console& console) {
  if (console.sync) console.sync();
}

// Adds no line end and bypasses the copy hook, so the format must bring its own '\n'.
void print_vtrace(const Console& console, const char* format, va_list args) {
  console_sync(console);
  std::vprintf(format, args);
}

void print_vfmt(Console& console, const char* format, va_list args) {
  char local[kMsgBufSize];
  char* buf = console.msg_buf ? console.msg_buf : local;
  va_list again;
  // The first vsnprintf uses up args, so a second pass over a long line needs its own copy.
  va_copy(again, args);
  int needed = std::vsnprintf(buf, kMsgBufSize, format, args);
  // The returned length leaves out the closing null, so a length equal to kMsgBufSize is already
  // cut off and is formatted again in full. A negative length, a formatting error, prints nothing.
  if (needed >= kMsgBufSize) {
    std::string whole(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(whole.data(), whole.size(), format, again);
    print_line(console, whole.c_str());
  } else if (needed >= 0) {
    print_line(console, buf);
  }
  va_end(again);
}

}  // namespace

Console::~Console() {
  std::free(text_buf);
  std::free(msg_buf);
}

// The pointers are nulled so that the destructor does not free them again; the copy hook stays
// set.
void console_reset(Console& console) {
  std::free(console.text_buf);
  std::free(console.msg_buf);
  console.text_buf = console.msg_buf = nullptr;
  console.sync = nullptr;
}

const char* msg_text(Console& console, int n) { return lookup(console, kMessages, n); }
const char* err_text(Console& console, int n) { return lookup(console, kErrors, n); }

void set_console_sync(Console& console, std::function<void()> sync) {
  console.sync = std::move(sync);
}

void set_console_copy(Console& console, std::function<void(const char* line)> copy) {
  console.copy = std::move(copy);
}

void print_trace(Console& console, const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_vtrace(console, format, args);
  va_end(args);
}

// A console line goes out whole; a failed write to standard output is ignored.
void print_line(Console& console, const char* text) {
  console_sync(console);
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  if (console.copy) console.copy(text);
}

// The text goes out unformatted, so a '%s' in it would be printed literally; such texts need
// print_fmt.
void print_msg(Console& console, int n) { print_line(console, msg_text(console, n)); }
void print_err(Console& console, int n) { print_line(console, err_text(console, n)); }

void print_fmt(Console& console, const char* format, ...) {
  va_list args;
  va_start(args, format);
  print_vfmt(console, format, args);
  va_end(args);
}

void print_sys_error(Console& console, const char* call) {
  // Saved first, since the lookup and the printing may change errno.
  int error = errno;
  print_fmt(console, err_text(console, kErrSystem), call, error);
}

// A null call ends the run without a line, for a failure already reported.
void fatal_sys_error(Console& console, const char* call, int exit_code) {
  if (call != nullptr) print_sys_error(console, call);
  fail_run(exit_code);
}

void fatal_past_bound(Console& console, const char* format, int64_t bound, int exit_code) {
  // The cast matches the %lld that format must hold, as int64_t is a plain long on some platforms.
  print_fmt(console, format, static_cast<long long>(bound));
  fail_run(exit_code);
}

}  // namespace kelt
