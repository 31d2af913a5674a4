// Placeholder until this part of the machine is built: every routine does nothing.
#include "video/render.h"

void render_line(uint8_t) {}
void render_line_tms(uint8_t) {}
void decode_dirty_rows() {}
void decode_all_rows() {}
void redraw_screen() {}
