// Finds the functions of the source while the analysis copies it: a
// function is a block at the outermost level with the header before it.
// What it finds goes to the function index (workfile/function_index.h).
#pragma once

#include <cstdint>

namespace kelt {

struct NestEntry;

// True while the scan runs (options -f and -l).
extern bool fscan_on;

// Starts the scan with an empty index.
void fscan_start();
// A statement token of n characters at text, or the opening quote of a
// literal, about to be copied; only those at the outermost level count.
void fscan_token(const char* text, int64_t n);
// A comment about to be copied from src_pos, and its end, when it was
// copied (kept) or dropped.
void fscan_comment_begin();
void fscan_comment_end(bool kept);
// A structure e opened or closed at the outermost level.
void fscan_struct_begin(const NestEntry& e);
void fscan_struct_end(const NestEntry& e);
// Back to the start state, scan off.
void fscan_reset();

}  // namespace kelt
