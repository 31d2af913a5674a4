// The emulation (F8), sound (F11) and joystick (F4) option screens: short lists whose arrow
// keys change the selected setting at once.
#pragma once
#include <cstdint>

constexpr int OPTIONS_ROWS = 16;
constexpr int SOUND_ROWS = 5;
constexpr int JOY_ROWS = 3;

// Cursor positions, kept between visits.
extern uint8_t options_cursor;
extern uint8_t sound_cursor;
extern uint8_t joy_cursor;

// The credit line of the emulation options: where the FM unit's instrument settings come from.
extern const char options_credit[];

void options_screen();
void sound_screen();
void joystick_screen();
