// Placeholder until this part of the machine is built: every routine does nothing.
#include "video/lightgun.h"

uint8_t mouse_present;
uint16_t gun_x, gun_y;
uint8_t gun_th;
uint8_t mouse_reset() { return 0; }
void read_mouse() {}
void draw_crosshair(uint16_t) {}
