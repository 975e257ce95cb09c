// The numbered console texts and the operations that print them.
#pragma once

#include <cstdint>
#include <functional>

namespace kelt {

// message numbers
inline constexpr int kMsgStart = 1;
inline constexpr int kMsgNormalEnd = 2;
inline constexpr int kMsgAbnormal = 3;
inline constexpr int kMsgUsage = 4;
inline constexpr int kMsgPages = 5;
inline constexpr int kMsgGenerated = 6;

// error numbers
inline constexpr int kErrSourceOpen = 2;
inline constexpr int kErrSystem = 6;
inline constexpr int kErrWorkfile = 7;
inline constexpr int kErrOutput = 8;
inline constexpr int kErrNotCompleted = 9;
inline constexpr int kErrAlloc = 10;
inline constexpr int kErrNotAllowed = 11;
inline constexpr int kErrNoStructure = 12;
inline constexpr int kErrReopen = 13;
inline constexpr int kErrSlice = 14;
inline constexpr int kErrParameter = 15;
inline constexpr int kErrPicture = 17;

inline constexpr int kTextBufSize = 256;
inline constexpr int kMsgBufSize = 256;

// The console of a run: the hooks around its lines and the buffers that
// its texts are formatted in. A hook is a routine with whatever target it
// captures, so that it can reach a state object.
struct Console {
  Console() = default;
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Called before every line (none at first): a console line comes after
  // the file writes that the run made before it, so writes still waiting in
  // memory go out, and a failing one is reported before the line, as if it
  // had been made at once.
  std::function<void()> sync;
  // Every console line (not the trace) also goes to copy, when there is one.
  std::function<void(const char* line)> copy;
  // The run's buffers (ctx_init's): the fallback texts, the formatted line;
  // before they exist (or if their allocation failed), fallback and a
  // buffer on the stack serve.
  char* text_buf = nullptr;
  char* msg_buf = nullptr;
  char fallback[kTextBufSize] = {};
};

// Releases the run's buffers and drops the sync hook, as a new run finds
// the console; the copy hook stays with whoever set it.
void console_reset(Console& console);

// Text of message or error n; numbers outside 1 to 19 give the fallback
// text with the number in it, placed in text_buf.
const char* msg_text(Console& console, int n);
const char* err_text(Console& console, int n);
void set_console_sync(Console& console, std::function<void()> sync);
void set_console_copy(Console& console, std::function<void(const char* line)> copy);
// A trace line, formatted and written as printf does (a zero byte that %c
// puts into it goes out too), after the sync.
void print_trace(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));
void print_line(Console& console, const char* text);
void print_msg(Console& console, int n);
void print_err(Console& console, int n);
// Formats a console line with printf conventions and prints it; a line that
// does not fit msg_buf is printed whole all the same.
void print_fmt(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "'<call>' error <errno>" for the failed call.
void print_sys_error(Console& console, const char* call);
// Prints the system error line for a failed call (none for nullptr, whose
// line is printed already) and ends the run (RunFailure): the one way a
// fatal failure ends a run.
[[noreturn]] void fatal_sys_error(Console& console, const char* call, int exit_code);
// Prints the line of a file that passed its bound (format holds one %lld)
// and ends the run.
[[noreturn]] void fatal_past_bound(Console& console, const char* format, int64_t bound,
                                   int exit_code);

}  // namespace kelt
