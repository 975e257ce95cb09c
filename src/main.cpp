#include "run/command.h"

int main(int argc, char** argv) { kelt::run_main(argc, argv); }
