// The program entry: reads the command line into the settings and the
// context, then hands over to the run driver.
#include <csignal>
#include <cstdlib>

#include "analysis/syntax_graph.h"
#include "generate/functions.h"
#include "run/context.h"
#include "run/driver.h"
#include "run/messages.h"
#include "run/reset.h"
#include "run/settings.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

constexpr int kExitUsage = 255;
constexpr int kExitBadOption = 1;

bool quiet = false;

const char* skip_equals(const char* rest) { return *rest == '=' ? rest + 1 : rest; }

// Decimal digits up to the first other character; no digits give 0. A value
// past 65535 stays past it, so it fails every range test.
int16_t read_number(const char* rest) {
  int value = 0;
  for (; *rest >= '0' && *rest <= '9'; ++rest) {
    value = value * 10 + (*rest - '0');
    if (value > 0xFFFF) value = 0xFFFF + 1;
  }
  return value > 0xFFFF ? -1 : static_cast<int16_t>(value);
}

// Takes the number behind the letter when first < n < last.
void set_in_range(int16_t& setting, const char* rest, int16_t above, int16_t below) {
  int16_t n = read_number(skip_equals(rest));
  if (n > above && n < below) setting = n;
}

void opt_block(const char* rest) { set_in_range(settings.block_size, rest, 5, 100); }

void opt_comments(const char*) { ctx.text_flags &= ~kDropEndComment; }

void opt_empty(const char* rest) {
  if (*rest == 'r') {
    ctx.out_flags &= ~kEmptyAbsolute;
    ++rest;
  } else {
    ctx.out_flags |= kEmptyAbsolute;
    if (*rest == 'a') ++rest;
  }
  set_in_range(settings.empty_size, rest, 1, 100);
}

void opt_keep_blanks(const char* rest) {
  uint8_t bits = kSqueezeComments | kSqueezeLiterals;
  if (*rest == 'c') bits = kSqueezeComments;
  if (*rest == 's') bits = kSqueezeLiterals;
  ctx.text_flags &= static_cast<uint8_t>(~bits);
}

void opt_picture(const char*) { ctx.out_flags |= kPicture; }

void opt_modern(const char*) { syn_use_modern(); }

void opt_page(const char* rest) { set_in_range(settings.page_width, rest, 9, 1000); }

void opt_trace(const char* rest) {
  if (*rest == 'f' || *rest == 's') ctx.trace_flags |= 0x01;
  else ctx.trace_flags = 0xFF;
}

void opt_quiet(const char*) { quiet = true; }

void opt_keep_workfile(const char*) { ctx.out_flags |= kKeepWorkfile; }

void opt_no_controls(const char*) {
  settings.ctl_table[kCtlStart] = "";
  settings.ctl_table[kCtlEnd] = "";
}

void opt_list(const char*) { fn_list_only(); }

// An option applies what follows its letter; one with a take routine may
// refuse it instead, and is then an invalid parameter.
struct OptionRule {
  char letter;
  void (*apply)(const char* rest);
  bool (*take)(const char* rest) = nullptr;
};

const OptionRule kOptions[] = {
    {'b', opt_block},  {'c', opt_comments}, {'e', opt_empty},         {'k', opt_keep_blanks},
    {'f', nullptr, fn_choose},              {'g', opt_picture},       {'l', opt_list},
    {'m', opt_modern},
    {'p', opt_page},   {'t', opt_trace},    {'v', opt_quiet},         {'w', opt_keep_workfile},
    {'x', opt_no_controls},
};

// false for an option letter that is not in the table, or a value it refuses
bool apply_option(const char* arg) {
  char letter = arg[1];
  if (letter == '\0') return true;  // '-' alone changes nothing
  for (const OptionRule& rule : kOptions) {
    if (rule.letter != letter) continue;
    if (rule.take != nullptr) return rule.take(arg + 2);
    rule.apply(arg + 2);
    return true;
  }
  return false;
}

// false for a second file name
bool take_file_name(const char* arg, bool& seen) {
  if (seen) return false;
  ctx.src_name = arg;
  seen = true;
  return true;
}

}  // namespace

void reset_options() {
  quiet = false;
  fn_reset();
}

int run_command(int argc, char** argv) {
  if (argc < 2) {
    print_msg(kMsgStart);
    print_msg(kMsgUsage);
    print_msg(kMsgNormalEnd);
    return kExitUsage;
  }
  bool name_seen = false;
  for (int i = 1; i < argc; ++i) {
    bool taken = argv[i][0] == '-' ? apply_option(argv[i]) : take_file_name(argv[i], name_seen);
    if (!taken) {
      print_fmt(err_text(kErrParameter), argv[i]);
      return kExitBadOption;
    }
  }
  if (!quiet) print_msg(kMsgStart);
  int code = run_driver();
  if (!quiet) print_msg(ctx.run_status == kStatusEnded ? kMsgNormalEnd : kMsgAbnormal);
  return code;
}

void run_main(int argc, char** argv) {
  // a reader that went away must not end the run: console writes just fail
  std::signal(SIGPIPE, SIG_IGN);
  // nor a file-size limit: the write beyond it fails and is reported
  std::signal(SIGXFSZ, SIG_IGN);
  std::exit(run_command(argc, argv));
}

}  // namespace kelt
