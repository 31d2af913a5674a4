// The line renderers: mode 4 (Master System and Game Gear) and the TMS9918 Graphics II mode.
#pragma once
#include <cstdint>

void render_line(uint8_t line);
void render_line_tms(uint8_t line);
void decode_dirty_rows();
void decode_all_rows();
void redraw_screen();
