// The command line: switches introduced by '/' or '-' and cartridge file names, parsed once at
// start-up after the configuration file.
#pragma once
#include <cstdint>

// Set when "/?" printed the help text: start-up ends there with exit status 1 (the machine
// buffers are already released).
extern uint8_t help_requested;

// Applies every argument after the program's path in turn; does nothing when run_state is
// already 10 on entry.
void parse_command_line(int argc, char **argv);
// The text "/?" prints.
void print_help_text();
