#include "engine/driver.h"

int main(int argc, char** argv) { kelt::run_main(argc, argv); }
