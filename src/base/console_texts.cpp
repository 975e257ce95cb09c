#include "base/console_texts.h"

#include <cstddef>
#include <iterator>

namespace kelt {
namespace {

// ORDER TEXTS: as the enum Text.
const char* const kTexts[] = {
    // a structure whose blocks, empty blocks or loop frames pass their count
    "%ld : '%s' structure too wide to be drawn",
    "%ld : '%s' structure nested deeper than %lld levels",
    "Workfile passes its bound of %lld bytes",
    "Structogramm file passes its bound of %lld bytes",
    "%s %lld %lld %lld",
    "%s %lld - -",
    "function '%s' not found",
    "function '%s' not drawn: its structure is not complete",
    "No function found",
    "Output directory '%s' is a link out of '%s': nothing written there",
    "Site directory '%s' holds files that are not a site's: nothing written",
    "Site directory '%s' cannot be made",
    "Site '%s' is being written by another run: waiting for it",
    // a page or file of the site that cannot be written
    "Site page '%s' cannot be written",
    "Option -s needs an output directory: -o<dir>",
    "Option -s needs the sources to draw: a PATH",
    "Options -f and -l do not go with -s: a site draws every function",
    "Source '%s' not found: nothing written",
    "Site '%s' written: %zu sources, %zu drawn anew",
    "Directory '%s' cannot be read",
    "No C source below '%s'",
    "'%s' not drawn: '%s' is the drawing of '%s'",
    "Run of '%s' ended by signal %d (%s)",
    "'%s' not drawn: not a regular file",
    // before the lines of a source that failed, in a run of several
    "Source '%s' failed with exit code %d:",
    "the worker process of this run ended",
    "kelt: %zu of %zu sources, %zu drawn, %zu failed, %s left",
    "kelt: %s holds // comments or # lines: -m reads modern C and may draw it\n",
    // a function of both versions whose boxes differ, with their counts
    "%s: %s",
    "%s: added",
    "%s: removed",
    "Comparison '%s' written: %s",
    "kelt: %lld sources compared, %lld differ: %s",
    "Option -d needs the two versions to compare: OLD NEW",
    "Options -f, -l and -s do not go with -d",
    "Directory for the comparison's drawings cannot be made",
    "Comparison '%s' cannot be written",
    "Revision '%s' refused: it begins with '-'",
    "git cannot be run: -d<rev> reads the old versions with git",
    "Not in a git work tree: -d<rev> compares with a revision of one",
    "Revision '%s' not found",
    "No C source changed since '%s'",
};

static_assert(std::size(kTexts) == static_cast<size_t>(Text::kCount), "one text per value of Text");

}  // namespace

const char* text(Text t) { return kTexts[static_cast<size_t>(t)]; }

}  // namespace kelt
