// PC joysticks and four-button pads on the game port, played as the console's pads.
#pragma once
#include <cstdint>

void detect_joysticks();
void read_game_port();
void measure_centres();
void poll_joysticks();
