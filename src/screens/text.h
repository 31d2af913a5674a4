// The text grid of the in-emulator screens, drawn through the emulated VDP from the font in
// CSET, and the font file "char.set".
#pragma once

// Reads "char.set" and builds the menu font in CSET; a missing file asks the program to end.
void font_load();
