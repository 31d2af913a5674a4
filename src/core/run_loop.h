// The program's entry: start-up, the run loop between the interpreter and the screens, and
// shut-down. The front end calls program_main with the command line left for the program.
#pragma once

int program_main(int argc, char** argv);
