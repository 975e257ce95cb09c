// Each console text under its name: a row per value of Text, so that a text
// that slips to another place in the table, or changes, shows here.
#include "base/console_texts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>

namespace kelt {
namespace {

// A row pairs a name with the exact string that text() has to return for it.
struct TextCase {
  Text name;
  // The format before any argument is put in, so a changed conversion such as %lld to %d fails the
  // comparison as a changed word does.
  const char* line;
};

// Rows stand in the order of the values of Text, from 0 up without gaps: kTooWide is 0, kTooDeep
// 1. A new name needs its row at the same position here. A line break belongs to the text
// compared, as at the end of kModernHint.
const TextCase kLines[] = {
    {Text::kTooWide, "%ld : '%s' structure too wide to be drawn"},
    {Text::kTooDeep, "%ld : '%s' structure nested deeper than %lld levels"},
    {Text::kWorkfileTooLarge, "Workfile passes its bound of %lld bytes"},
    {Text::kDrawingTooLarge, "Structogramm file passes its bound of %lld bytes"},
    {Text::kListLine, "%s %lld %lld %lld"},
    {Text::kOpenLine, "%s %lld - -"},
    {Text::kNotFound, "function '%s' not found"},
    {Text::kNotClosed, "function '%s' not drawn: its structure is not complete"},
    {Text::kNoFunction, "No function found"},
    {Text::kLinkOut, "Output directory '%s' is a link out of '%s': nothing written there"},
    {Text::kNotASite, "Site directory '%s' holds files that are not a site's: nothing written"},
    {Text::kNoSiteDir, "Site directory '%s' cannot be made"},
    {Text::kBusy, "Site '%s' is being written by another run: waiting for it"},
    {Text::kPageFailed, "Site page '%s' cannot be written"},
    {Text::kNeedsDir, "Option -s needs an output directory: -o<dir>"},
    {Text::kNeedsPath, "Option -s needs the sources to draw: a PATH"},
    {Text::kNoFunctions, "Options -f and -l do not go with -s: a site draws every function"},
    {Text::kNoPath, "Source '%s' not found: nothing written"},
    {Text::kWritten, "Site '%s' written: %zu sources, %zu drawn anew"},
    {Text::kDirUnread, "Directory '%s' cannot be read"},
    {Text::kNoSourceBelow, "No C source below '%s'"},
    {Text::kSameBase, "'%s' not drawn: '%s' is the drawing of '%s'"},
    {Text::kSignalled, "Run of '%s' ended by signal %d (%s)"},
    {Text::kNotRegular, "'%s' not drawn: not a regular file"},
    {Text::kFailed, "Source '%s' failed with exit code %d:"},
    {Text::kWorkerGone, "the worker process of this run ended"},
    {Text::kProgress, "kelt: %zu of %zu sources, %zu drawn, %zu failed, %s left"},
    {Text::kModernHint, "kelt: %s holds // comments or # lines: -m reads modern C and may draw it\n"},
    {Text::kDiffFunction, "%s: %s"},
    {Text::kDiffAdded, "%s: added"},
    {Text::kDiffRemoved, "%s: removed"},
    {Text::kDiffWritten, "Comparison '%s' written: %s"},
    {Text::kDiffTotals, "kelt: %lld sources compared, %lld differ: %s"},
    {Text::kDiffNeedsTwo, "Option -d needs the two versions to compare: OLD NEW"},
    {Text::kDiffNotWith, "Options -f, -l and -s do not go with -d"},
    {Text::kDiffNoDir, "Directory for the comparison's drawings cannot be made"},
    {Text::kDiffPageFailed, "Comparison '%s' cannot be written"},
    {Text::kGitRevDash, "Revision '%s' refused: it begins with '-'"},
    {Text::kGitNotRun, "git cannot be run: -d<rev> reads the old versions with git"},
    {Text::kGitNoTree, "Not in a git work tree: -d<rev> compares with a revision of one"},
    {Text::kGitNoRev, "Revision '%s' not found"},
    {Text::kGitNoChange, "No C source changed since '%s'"},
};

TEST(ConsoleTexts, EachNameGivesItsText) {
  for (const TextCase& c : kLines) {
    // The trace shows the value as a number, which is also the row's index while the order test
    // below holds: 2 points to kWorkfileTooLarge.
    SCOPED_TRACE(static_cast<int>(c.name));
    // Compares the characters, not the pointers, and goes on after a mismatch, so one run lists
    // every text that differs.
    EXPECT_STREQ(text(c.name), c.line);
  }
}

// Size and order together prove that each value below kCount has exactly one row, which the test
// above relies on to reach every text.
TEST(ConsoleTexts, EveryNameHasARow) {
  // Stops here when the sizes differ; otherwise one row left out would also report each row behind
  // it.
  ASSERT_EQ(std::size(kLines), static_cast<size_t>(Text::kCount));
  // Finds what the size cannot: with rows 1 and 2 swapped, or one name entered twice in place of
  // another, the count still fits.
  for (size_t i = 0; i < std::size(kLines); ++i) EXPECT_EQ(static_cast<size_t>(kLines[i].name), i);
}

}  // namespace
}  // namespace kelt
