// Runs of statement text that go to the workfile just as they stand, found
// from the character classes and the matcher's tables without the main loop.
#pragma once

namespace kelt {

struct Analysis;
struct SynNode;

// The end of the run of tokens at from, on the current successor list, that
// copy_text would copy one after another just as they stand: words and other
// characters, each behind a single blank or none (none while nothing of the
// line has gone out, as a blank there is dropped); from itself when there is
// none. A run is at the most the rest of the line text, and when there is
// one, last is set to the node its last token matches.
char* plain_run_end(const Analysis& a, char* from, SynNode*& last);

}  // namespace kelt
