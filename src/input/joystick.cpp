// Placeholder until this part of the machine is built: every routine does nothing.
#include "input/joystick.h"

void detect_joysticks() {}
void read_game_port() {}
void measure_centres() {}
void poll_joysticks() {}
