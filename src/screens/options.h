// The emulation (F8), sound (F11) and joystick (F4) option screens.
#pragma once

void options_screen();
void sound_screen();
void joystick_screen();
