// The mouse as the Light Phaser: its position in picture coordinates and its trigger.
#pragma once
#include <cstdint>

extern uint8_t mouse_present;
extern uint16_t gun_x, gun_y;
extern uint8_t gun_th;

uint8_t mouse_reset();
void read_mouse();
void draw_crosshair(uint16_t picture_line);
