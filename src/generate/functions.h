// One function at a time: the functions chosen with -f and the list of -l,
// taken from the function index that the analysis wrote.
#pragma once

#include <cstdint>
#include <string>

namespace kelt {

// Adds the names of a comma-separated list; false when the list is empty,
// holds an empty name or a name that is no identifier.
bool fn_choose(const char* list);
// -l: the functions are listed instead of drawn.
void fn_list_only();
// The names given with -f, separated by ", "; empty without -f.
std::string fn_names();
// True when -f or -l was given: the analysis then finds the functions.
bool fn_wanted();
bool fn_listing();
// After the analysis: prints the list (-l) and a line for every name that
// no function has (-f); returns the number of functions listed or chosen.
int64_t fn_prepare();
struct FunctionEntry;
// The site's pictures: from now on the generation draws e alone, as -f
// draws a function, whatever its name, but without its doc comment.
void fn_draw_one(const FunctionEntry& e);
// True once the records of that function are all drawn.
bool fn_one_done();
// With -f, width becomes that of the widest chosen function.
void fn_drawing_width(int64_t& width);
// With -f, whether the record just read, whose payload starts at workfile
// offset at, is to be drawn: the records of a chosen function's body are;
// the text of its header is placed here, the rest is left out. Without -f
// always true.
bool fn_take_record(int64_t at);
// Back to the start state: no names, no list.
void fn_reset();

}  // namespace kelt
