// Placeholder until this part of the machine is built: every routine does nothing.
#include "input/keyboard.h"

void kbd_hook() {}
void kbd_unhook() {}
