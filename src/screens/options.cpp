// Placeholder until the option screens are built: each returns at once, changing nothing.
#include "screens/options.h"

void options_screen() {}
void sound_screen() {}
void joystick_screen() {}
