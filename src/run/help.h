// --help and --version: what they print on standard output; both return
// the exit code 0.
#pragma once

namespace kelt {

int print_help();
int print_version();

}  // namespace kelt
