// Finds the functions of the source while the analysis copies it: a
// function is a brace pair at the outermost level with the header before it.
// The scan counts the braces itself, so it finds every function whether or
// not the analysis could close the structures around and inside it.
// What it finds goes to the function index (workfile/function_index.h).
#pragma once

#include <cstdint>

namespace kelt {

struct Analysis;
struct NestEntry;

// Starts the scan with an empty index.
void fscan_start(Analysis& a);
// A statement token of n characters at text, or the opening quote of a
// literal, about to be copied; only those at the outermost level count.
void fscan_token(Analysis& a, const char* text, int64_t n);
// A comment about to be copied from src_pos, and its end, when it was
// copied (kept) or dropped.
void fscan_comment_begin(Analysis& a);
void fscan_comment_end(Analysis& a, bool kept);
// A brace outside comments, literals and (with -m) directives: one that the
// analysis reads as a structure's, when it is matched, or one it copies as
// text. Only a structure's brace begins a function's body.
void fscan_brace(Analysis& a, bool open, bool structure);
// A structure e opened or closed by the analysis.
void fscan_struct_begin(Analysis& a, const NestEntry& e);
void fscan_struct_end(Analysis& a, const NestEntry& e);
// The end of the source.
void fscan_finish(Analysis& a);
// Back to the start state, scan off.
void fscan_reset(Analysis& a);

}  // namespace kelt
