// The keyboard interrupt handler: pad bits from the key map, pause, reset and function keys.
#pragma once
#include <cstdint>

void kbd_hook();
void kbd_unhook();
