// The console texts of the program besides the numbered messages and errors:
// one table, so that a reader sees every line that kelt can print.
#pragma once

#include <cstdint>

namespace kelt {

// ORDER TEXTS: as the table kTexts.
enum class Text : uint8_t {
  // analysis
  kTooWide,
  kTooDeep,
  // workfile
  kWorkfileTooLarge,
  // generation
  kDrawingTooLarge,
  kListLine,
  kOpenLine,
  kNotFound,
  kNotClosed,
  kNoFunction,
  // names of the outputs
  kLinkOut,
  // site
  kNotASite,
  kNoSiteDir,
  kBusy,
  kPageFailed,
  kNeedsDir,
  kNeedsPath,
  kNoFunctions,
  kNoPath,
  kWritten,
  // runs over several sources
  kDirUnread,
  kNoSourceBelow,
  kSameBase,
  kSignalled,
  kNotRegular,
  kFailed,
  kWorkerGone,
  kProgress,
  // the hint of a plain run
  kModernHint,
  // comparing two versions (-d)
  kDiffFunction,
  kDiffAdded,
  kDiffRemoved,
  kDiffWritten,
  kDiffTotals,
  kDiffNeedsTwo,
  kDiffNotWith,
  kDiffNoDir,
  kDiffPageFailed,
  kGitRevDash,
  kGitNotRun,
  kGitNoTree,
  kGitNoRev,
  kGitNoChange,
  kCount  // not a text: the number of them
};

// The text t: a whole line, or a printf format of one.
const char* text(Text t);

}  // namespace kelt
