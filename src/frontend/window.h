// Pieces of the SDL window front end that tests reach: the keyboard translation and the
// joysticks and game controllers behind the game port.
#pragma once
#include <cstdint>

// Set-1 make code of an SDL scan code; grey is set for the keys that send 0xE0 first.
// False for keys the PC keyboard does not have.
bool sdl_scancode_to_set1(int sdl_scancode, uint8_t *code, bool *grey);

// Opens the first two joysticks or game controllers (SDL's joystick subsystem must be up) as the
// game port's sticks A and B; a single pad of four buttons or more gives its buttons 3 and 4 to
// stick B's button bits, as a four-button pad does. Returns how many devices are open.
int sdl_sticks_open();
// Reads the open devices' axes, hats and buttons into the game port.
void sdl_sticks_refresh();
void sdl_sticks_close();
