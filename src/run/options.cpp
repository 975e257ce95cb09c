// The program entry: reads the command line into the settings and the
// context, then hands over to the run driver.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/syntax_graph.h"
#include "base/failure.h"
#include "generate/functions.h"
#include "run/context.h"
#include "run/driver.h"
#include "run/help.h"
#include "run/messages.h"
#include "run/modern_hint.h"
#include "run/names.h"
#include "run/reset.h"
#include "run/settings.h"
#include "site/site_dir.h"
#include "site/site_run.h"
#include "tree/source_list.h"
#include "tree/tree_run.h"

namespace kelt {
namespace {

RunCtx& ctx = run_ctx;

constexpr int kExitUsage = 255;
constexpr int kExitBadOption = 1;

bool quiet = false;
bool modern = false;
int jobs = 1;
std::vector<std::string> paths;
std::vector<std::string> options_given;  // for the site's manifest
bool only_paths = false;        // behind "--"
int (*ends_at_once)() = nullptr;  // --help, --version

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

void opt_modern(const char*) {
  syn_use_modern();
  modern = true;
}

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

// -s: the site draws the picture of every source too
void opt_site(const char*) {
  site_enable();
  ctx.out_flags |= kPicture;
}

int usable_cpus() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

// -j<n>: 1 to 999 sources at once; -j alone: one per usable CPU.
bool opt_jobs(const char* rest) {
  rest = skip_equals(rest);
  if (*rest == '\0') {
    jobs = std::min(usable_cpus(), 999);
    return true;
  }
  int n = 0;
  for (; *rest >= '0' && *rest <= '9' && n < 1000; ++rest) n = n * 10 + (*rest - '0');
  if (*rest != '\0' || n < 1 || n > 999) return false;
  jobs = n;
  return true;
}

bool opt_output_dir(const char* rest) {
  rest = skip_equals(rest);
  if (*rest == '\0') return false;
  set_output_dir(rest);
  return true;
}

struct LongOption {
  const char* name;
  int (*run)();
};

const LongOption kLongOptions[] = {{"help", print_help}, {"version", print_version}};

// "--" alone: the arguments after it are paths; --title=<text> names a
// site, and needs a text.
bool opt_long(const char* rest) {
  if (*rest == '\0') {
    only_paths = true;
    return true;
  }
  if (std::strncmp(rest, "title=", 6) == 0) {
    if (rest[6] == '\0') return false;
    set_site_title(rest + 6);
    return true;
  }
  for (const LongOption& option : kLongOptions) {
    if (std::strcmp(rest, option.name) != 0) continue;
    ends_at_once = option.run;
    return true;
  }
  return false;
}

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
    {'j', nullptr, opt_jobs}, {'o', nullptr, opt_output_dir}, {'-', nullptr, opt_long},
    {'p', opt_page},   {'t', opt_trace},    {'v', opt_quiet},         {'w', opt_keep_workfile},
    {'s', opt_site},   {'x', opt_no_controls},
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

// One source: the start line, the run and the closing line.
int draw_source() {
  if (!quiet) print_msg(kMsgStart);
  int code = 0;
  try {
    code = run_driver();
  } catch (const RunFailure& failure) {
    // the failure's lines are printed: the run's files are closed, an
    // unfinished output removed, and the run ends with no line of its end
    run_reset();
    return failure.exit_code;
  }
  if (!quiet) print_msg(ctx.run_status == kStatusEnded ? kMsgNormalEnd : kMsgAbnormal);
  if (!modern && (ctx.run_status & kStatusOpen) != 0) hint_modern_c(ctx.src_name);
  return code;
}

}  // namespace

void reset_options() {
  quiet = false;
  modern = false;
  jobs = 1;
  paths.clear();
  only_paths = false;
  ends_at_once = nullptr;
  set_output_dir("");
  set_site_title("");
  set_whole_stem("");
  fn_reset();
  site_reset();
  options_given.clear();
}

int run_command(int argc, char** argv) try {
  if (argc < 2) {
    print_msg(kMsgStart);
    print_msg(kMsgUsage);
    print_msg(kMsgNormalEnd);
    return kExitUsage;
  }
  for (int i = 1; i < argc; ++i) {
    bool option = argv[i][0] == '-' && !only_paths;
    if (option && !apply_option(argv[i])) {
      print_fmt(err_text(kErrParameter), argv[i]);
      return kExitBadOption;
    }
    if (ends_at_once != nullptr) return ends_at_once();
    if (!option) paths.emplace_back(argv[i]);
    if (option) options_given.emplace_back(argv[i]);
  }
  if (site_on()) return site_run(paths, options_given, jobs, draw_source);
  // one file (or none) is the run of old, in this process
  if (paths.size() > 1 || (paths.size() == 1 && is_directory(paths[0])))
    return run_tree(paths, jobs, draw_source);
  if (!paths.empty()) ctx.src_name = paths[0];
  return draw_source();
} catch (const RunFailure& failure) {
  return failure.exit_code;
}

void run_main(int argc, char** argv) {
  // a reader that went away must not end the run: console writes just fail
  std::signal(SIGPIPE, SIG_IGN);
  // nor a file-size limit: the write beyond it fails and is reported
  std::signal(SIGXFSZ, SIG_IGN);
  std::exit(run_command(argc, argv));
}

}  // namespace kelt
