// The line renderers: mode 4 (Master System and Game Gear) and the TMS9918 Graphics II mode.
// Both draw one picture line straight into the host display memory through scr_line.
#pragma once
#include <cstdint>

// The 16 KB that EVRAM is decoded from: VRAM, or the menu font while a menu screen is shown.
extern uint8_t *evram_source;

void render_line(uint8_t line);
void render_line_tms(uint8_t line);
void decode_dirty_rows();
void decode_all_rows();
void redraw_screen();
