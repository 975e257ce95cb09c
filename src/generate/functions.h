// One function at a time: the functions chosen with -f and the list of -l,
// taken from the function index that the analysis wrote.
#pragma once

#include <cstdint>
#include <string>

#include "generate/generation_state.h"

namespace kelt {

// Adds the names of a comma-separated list; false when the list is empty,
// holds an empty name or a name that is no identifier.
bool fn_choose(FunctionChoice& fc, const char* list);
// -l: the functions are listed instead of drawn.
void fn_list_only(FunctionChoice& fc);
// The names given with -f, separated by ", "; empty without -f.
std::string fn_names(const FunctionChoice& fc);
// True when -f or -l was given: the analysis then finds the functions.
bool fn_wanted(const FunctionChoice& fc);
bool fn_listing(const FunctionChoice& fc);
// After the analysis: prints the list (-l) and a line for every name that
// no function has (-f); returns the number of functions listed or chosen.
int64_t fn_prepare(Generation& g);
// The site's pictures: from now on the generation draws e alone, as -f
// draws a function, whatever its name, but without its doc comment.
void fn_draw_one(Generation& g, const FunctionEntry& e);
// The choice back at its first function, as before a drawing, for another
// drawing of the same functions.
void fn_rewind(Generation& g);
// True once the records of that function are all drawn.
bool fn_one_done(const FunctionChoice& fc);
// With -f, width becomes that of the widest chosen function.
void fn_drawing_width(const FunctionChoice& fc, int64_t& width);
// With -f, whether the record just read, whose payload starts at workfile
// offset at, is to be drawn: the records of a chosen function's body are;
// the text of its header is placed here, the rest is left out. Without -f
// always true.
bool fn_take_record(Generation& g, int64_t at);
// Back to the start state: no names, no list.
void fn_reset(FunctionChoice& fc);

}  // namespace kelt
