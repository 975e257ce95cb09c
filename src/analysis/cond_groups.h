// Conditional compilation with -m: of each #if group only the lines up to its
// first #elif or #else are read as code; the lines of its later branches, up
// to the group's #endif, are read like directive lines. A group whose
// condition is the literal 0 skips its first branch and reads the next one.
#pragma once

namespace kelt {

struct Analysis;

// Applies the directive whose name follows at text (the characters behind
// its '#') to the open groups; true when the lines after it are skipped.
bool cond_directive(Analysis& a, const char* text);
// Whether the line being read lies in a skipped branch.
bool cond_skipping(const Analysis& a);

}  // namespace kelt
