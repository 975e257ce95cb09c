/*
 * Prints the usage text and the version line to standard output, reading no option or run state.
 * The help is put together at print time from a fixed head, a table with a row for each option
 * form, and a fixed tail. Both functions take no argument and return 0, so the option reader can
 * keep either one as a plain function pointer and return its result as the exit code.
 */
#include "run/help.h"

#include <cstdio>

namespace kelt {
namespace {

const char* const kVersion = "kelt 2.13";

const char* const kHead =
    "Usage: kelt [OPTION]... PATH...\n"
    "Draws the control structures of C sources as Nassi-Shneiderman diagrams,\n"
    "<base>.nas beside each source. A directory stands for the .c files below it.\n"
    "\n";

// One line of the option list: form is what the user types, text explains it. Both are printed
// through %s, so a percent sign in a row needs no doubling.
struct HelpRow {
  const char* form;
  const char* text;
};

// ORDER: as the manual lists the options.
const HelpRow kRows[] = {
    {"-b<blocksize>", "minimum columns per block (6 to 99, default 8)"},
    {"-c", "keep comments behind structure blocks"},
    {"-d OLD NEW", "compare two versions; exit 1 if they differ"},
    {"-d<rev> [FILE...]", "compare FILEs (else the changed .c) with git's rev"},
    {"-e<size>, -ea<size>", "absolute columns per empty block (2 to 99)"},
    {"-er<size>", "minimum columns per empty block (2 to 99, default 4)"},
    {"-f<name>[,<name>...]", "draw only the functions of these names"},
    {"-g", "also write the drawing as an SVG picture, <base>.svg"},
    {"-G", "the same picture in the text drawing's columns"},
    {"-j[<n>]", "draw n sources at once (1 to 999; alone: one per CPU)"},
    {"-k, -kc, -ks", "keep blanks (both / in comments / in literals)"},
    {"-l", "list the functions instead of drawing"},
    {"-m", "modern C: // comments, preprocessor lines, enum braces"},
    {"-o<dir>", "write the outputs under <dir>, by the sources' paths"},
    {"-p<linesize>", "columns per page (10 to 999, default 162)"},
    {"-s", "a browsable HTML site of the sources, into -o<dir>"},
    {"-t, -tf, -ts", "trace the analysis on standard output"},
    {"-v", "no start line and no closing line"},
    {"-w", "keep the work file after a successful run"},
    {"-x", "no printer control bytes (SI and DC2)"},
    {"--", "the arguments after it are PATHs"},
    {"--title=<text>", "name the site of -s (else by its PATHs' directory)"},
    {"--site-files", "with -s: each source's .nas and .svg in the site too"},
    {"--help", "print this help and end"},
    {"--version", "print the name and version and end"},
};

const char* const kTail =
    "\n"
    "The manual: man kelt (in the source tree: man -l man/kelt.1).\n";

}  // namespace

int print_help() {
  std::fputs(kHead, stdout);
  // Pads the form to 22 columns so that the texts line up: "-c" is followed by 20 blanks of
  // padding. A longer form would not be cut but would push its text to the right.
  for (const HelpRow& row : kRows) std::printf("  %-22s %s\n", row.form, row.text);
  std::fputs(kTail, stdout);
  return 0;
}

int print_version() {
  // puts adds the line end that kVersion does not carry.
  std::puts(kVersion);
  return 0;
}

}  // namespace kelt
