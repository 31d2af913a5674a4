// The program's entry: start-up, the run loop between the interpreter and the screens, and
// shut-down. The front end calls program_main with the command line left for the program.
#pragma once
#include <cstdint>

// Exit status: 0 after the run loop, 1 after the "/?" help text or when the machine's buffers
// could not be obtained.
int program_main(int argc, char **argv);

// The three stages of program_main. start_up returns false when the program ends at once
// (the buffers could not be obtained, or "/?" printed the help text).
bool start_up(int argc, char **argv);
void run_loop();
void shut_down();

// Performs one run_state request with the interpreter stopped (one pass of the run loop
// without entering the interpreter).
void act_on_run_state();

// The list positions of the cartridge and snapshot browsers, kept between their uses.
extern uint32_t cart_browse_pos;
extern uint32_t snap_browse_pos;
