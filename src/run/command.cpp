// The command: the command line read once into Options, which the tree, the
// site or the drawing of one source are handed, read-only.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/syntax_graph.h"
#include "base/context.h"
#include "base/exit_codes.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/names.h"
#include "base/options.h"
#include "base/settings.h"
#include "diff/diff_run.h"
#include "engine/driver.h"
#include "files/run.h"
#include "generate/functions.h"
#include "generate/generation_state.h"
#include "run/command.h"
#include "run/help.h"
#include "run/modern_hint.h"
#include "site/site_dir.h"
#include "site/site_run.h"
#include "tree/source_list.h"
#include "tree/tree_run.h"

namespace kelt {
namespace {

// The command line as it is read: the options so far, whether the
// arguments left are all paths, and --help or --version when given.
struct Reading {
  Options& opts;
  bool only_paths = false;          // behind "--"
  int (*ends_at_once)() = nullptr;  // --help, --version
};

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
void set_in_range(std::optional<int16_t>& setting, const char* rest, int16_t above,
                  int16_t below) {
  int16_t n = read_number(skip_equals(rest));
  if (n > above && n < below) setting = n;
}

void opt_block(Reading& r, const char* rest) { set_in_range(r.opts.block_size, rest, 5, 100); }

void opt_comments(Reading& r, const char*) { r.opts.keep_end_comments = true; }

void opt_empty(Reading& r, const char* rest) {
  if (*rest == 'r') {
    r.opts.empty_absolute = false;
    ++rest;
  } else {
    r.opts.empty_absolute = true;
    if (*rest == 'a') ++rest;
  }
  set_in_range(r.opts.empty_size, rest, 1, 100);
}

void opt_keep_blanks(Reading& r, const char* rest) {
  if (*rest != 's') r.opts.keep_comment_blanks = true;
  if (*rest != 'c') r.opts.keep_literal_blanks = true;
}

void opt_picture(Reading& r, const char*) { r.opts.picture = true; }

// -G: the picture follows the text drawing's columns
void opt_page_picture(Reading& r, const char*) {
  r.opts.picture = true;
  r.opts.page_picture = true;
}

void opt_modern(Reading& r, const char*) { r.opts.modern = true; }

void opt_page(Reading& r, const char* rest) { set_in_range(r.opts.page_width, rest, 9, 1000); }

void opt_trace(Reading& r, const char* rest) {
  if (*rest == 'f' || *rest == 's') r.opts.trace |= 0x01;
  else r.opts.trace = 0xFF;
}

void opt_quiet(Reading& r, const char*) { r.opts.quiet = true; }

void opt_keep_workfile(Reading& r, const char*) { r.opts.keep_workfile = true; }

void opt_no_controls(Reading& r, const char*) { r.opts.no_controls = true; }

void opt_list(Reading& r, const char*) { r.opts.list_only = true; }

// -s: the site draws the picture of every source too
void opt_site(Reading& r, const char*) {
  r.opts.site = true;
  r.opts.picture = true;
}

// -d: compares two versions; -d<rev>: the files with their versions at rev
void opt_compare(Reading& r, const char* rest) {
  r.opts.compare = true;
  r.opts.compare_rev = rest;
}

// -f: a list that the functions' module takes, kept for the drawings
bool opt_functions(Reading& r, const char* rest) {
  FunctionChoice check;
  if (!fn_choose(check, rest)) return false;
  r.opts.function_lists.emplace_back(rest);
  return true;
}

int usable_cpus() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

// -j<n>: 1 to 999 sources at once; -j alone: one per usable CPU.
bool opt_jobs(Reading& r, const char* rest) {
  rest = skip_equals(rest);
  if (*rest == '\0') {
    r.opts.jobs = std::min(usable_cpus(), 999);
    return true;
  }
  int n = 0;
  for (; *rest >= '0' && *rest <= '9' && n < 1000; ++rest) n = n * 10 + (*rest - '0');
  if (*rest != '\0' || n < 1 || n > 999) return false;
  r.opts.jobs = n;
  return true;
}

bool opt_output_dir(Reading& r, const char* rest) {
  rest = skip_equals(rest);
  if (*rest == '\0') return false;
  r.opts.output_dir = rest;
  return true;
}

struct LongOption {
  const char* name;
  int (*run)();
};

const LongOption kLongOptions[] = {{"help", print_help}, {"version", print_version}};

// "--" alone: the arguments after it are paths; --title=<text> names a
// site, and needs a text; --site-files keeps the drawings in the site.
bool opt_long(Reading& r, const char* rest) {
  if (*rest == '\0') {
    r.only_paths = true;
    return true;
  }
  if (std::strncmp(rest, "title=", 6) == 0) {
    if (rest[6] == '\0') return false;
    r.opts.title = rest + 6;
    return true;
  }
  if (std::strcmp(rest, "site-files") == 0) {
    r.opts.site_files = true;
    return true;
  }
  for (const LongOption& option : kLongOptions) {
    if (std::strcmp(rest, option.name) != 0) continue;
    r.ends_at_once = option.run;
    return true;
  }
  return false;
}

// An option applies what follows its letter; one with a take routine may
// refuse it instead, and is then an invalid parameter.
struct OptionRule {
  char letter;
  void (*apply)(Reading& r, const char* rest);
  bool (*take)(Reading& r, const char* rest) = nullptr;
};

const OptionRule kOptions[] = {
    {'b', opt_block},    {'c', opt_comments}, {'d', opt_compare},
    {'e', opt_empty},    {'k', opt_keep_blanks},
    {'f', nullptr, opt_functions},            {'g', opt_picture},
    {'G', opt_page_picture},                  {'l', opt_list},
    {'m', opt_modern},   {'j', nullptr, opt_jobs},
    {'o', nullptr, opt_output_dir},           {'-', nullptr, opt_long},
    {'p', opt_page},     {'t', opt_trace},    {'v', opt_quiet},
    {'w', opt_keep_workfile},                 {'s', opt_site},
    {'x', opt_no_controls},
};

// false for an option letter that is not in the table, or a value it refuses
bool apply_option(Reading& r, const char* arg) {
  char letter = arg[1];
  if (letter == '\0') return true;  // '-' alone changes nothing
  for (const OptionRule& rule : kOptions) {
    if (rule.letter != letter) continue;
    if (rule.take != nullptr) return rule.take(r, arg + 2);
    rule.apply(r, arg + 2);
    return true;
  }
  return false;
}

// One source: its drawing, then, for a source left open, the hint at modern C.
Outcome draw_source(const Options& opts, Console& con, const SourceRequest& req) {
  Outcome out = draw_one_source(opts, con, req);
  if (!out.failed && !opts.modern && (out.run_status & kStatusOpen) != 0) hint_modern_c(req.path);
  return out;
}

}  // namespace

std::optional<int> read_options(Console& con, int argc, char** argv, Options& opts) {
  if (argc < 2) {
    print_msg(con, kMsgStart);
    print_msg(con, kMsgUsage);
    print_msg(con, kMsgNormalEnd);
    return kExitUsage;
  }
  Reading r{opts};
  for (int i = 1; i < argc; ++i) {
    bool option = argv[i][0] == '-' && !r.only_paths;
    if (option && !apply_option(r, argv[i])) {
      print_fmt(con, err_text(con, kErrParameter), argv[i]);
      return kExitBadOption;
    }
    if (r.ends_at_once != nullptr) return r.ends_at_once();
    if (!option) opts.paths.emplace_back(argv[i]);
    if (option) opts.given.emplace_back(argv[i]);
  }
  opts.output_dir = trimmed_dir(opts.output_dir);
  return std::nullopt;
}

int run_command(int argc, char** argv) try {
  Console con;
  Options opts;
  if (std::optional<int> code = read_options(con, argc, argv, opts)) return *code;
  Settings settings = settings_for(opts);
  Command run{opts, settings, con};
  DrawSource draw = [&opts, &con](const SourceRequest& req) { return draw_source(opts, con, req); };
  if (opts.compare) return diff_run(run, draw);
  if (opts.site) {
    SiteState st;
    st.on = true;
    st.title = opts.title;
    st.files = opts.site_files;
    return site_run(st, run, draw);
  }
  // one file (or none) is the run of old, in this process
  const std::vector<std::string>& paths = opts.paths;
  if (paths.size() > 1 || (paths.size() == 1 && is_directory(paths[0])))
    return run_tree(run, draw);
  SourceRequest req;
  if (!paths.empty()) req.path = paths[0];
  return draw(req).exit_code;
} catch (const RunFailure& failure) {
  return failure.exit_code;
}

int run_main(int argc, char** argv) {
  // a reader that went away must not end the run: console writes just fail
  std::signal(SIGPIPE, SIG_IGN);
  // nor a file-size limit: the write beyond it fails and is reported
  std::signal(SIGXFSZ, SIG_IGN);
  return run_command(argc, argv);
}

}  // namespace kelt
