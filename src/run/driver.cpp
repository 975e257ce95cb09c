// Placeholder until the run driver is written.
#include "run/driver.h"

#include <cstdlib>

namespace kelt {

void run_main(int, char**) { std::exit(255); }
int run_driver() { return 0; }
void make_name(char*, const char*) {}

}  // namespace kelt
