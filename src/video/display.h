// The host display: video mode, the DAC entries the picture uses, the border, and the tables
// that place emulated lines on the host screen.
#pragma once
#include <cstdint>

void display_init();
void display_shutdown();
void build_scr_line();
void clear_screen();
void set_sms_colour(uint8_t entry, uint8_t colour);
void set_gg_colour(uint8_t entry, uint8_t low, uint8_t high);
void update_border();
void load_fixed_palette();
void load_tms_palette();
