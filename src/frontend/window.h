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

// The window's size for a picture scale N: the 4:3 monitor face around a 320N x 240N picture.
void window_size_for_scale(int scale, int *w, int *h);
// The scale of a window opened without --scale: the largest up to 3 whose window fits the
// display's usable area (usable_w x usable_h), never below 1.
int window_scale_to_fit(int usable_w, int usable_h);
// Whether SDL's video driver shows nothing on any screen ("offscreen", "dummy") while the user did
// not ask for it in SDL_VIDEODRIVER (requested, null when unset; a list separated by commas).
bool driver_shows_nothing_unasked(const char *driver, const char *requested);
