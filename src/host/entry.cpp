// The executable's entry: picks the front end from the options that start with two dashes and
// hands the rest of the command line to the program.
#include "core/run_loop.h"

int main(int argc, char** argv) { return program_main(argc, argv); }
