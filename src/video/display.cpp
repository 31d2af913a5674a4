// Placeholder until this part of the machine is built: every routine does nothing.
#include "video/display.h"

void display_init() {}
void display_shutdown() {}
void build_scr_line() {}
void clear_screen() {}
void set_sms_colour(uint8_t, uint8_t) {}
void set_gg_colour(uint8_t, uint8_t, uint8_t) {}
void update_border() {}
void load_fixed_palette() {}
void load_tms_palette() {}
