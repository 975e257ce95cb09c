/*
 * Hands the command line to run_main, whose result becomes the exit code.
 */
#include "run/command.h"

int main(int argc, char** argv) { return kelt::run_main(argc, argv); }
