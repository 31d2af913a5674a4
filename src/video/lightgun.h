// The mouse as the Light Phaser: its position in picture coordinates and its trigger, and the
// small blinking mark on the host screen where the gun points.
#pragma once
#include <cstdint>

extern uint8_t mouse_present; // buttons reported by the mouse driver at start-up, 0 = none
// Last reading of the mouse driver: x 0-639 (two units per host pixel), y 0-199, buttons.
extern uint16_t mouse_x, mouse_y, mouse_buttons;
extern uint16_t gun_x; // gun column in the picture, 0-255
extern uint16_t gun_y; // gun line in the picture, 0-191
extern uint8_t gun_th; // port A TH level shown in bit 6 of port 0xDD: 0x00 or 0x40
// Which row of the mark is white; flips once per drawn frame.
extern uint8_t crosshair_phase;

// Asks the mouse driver to reset; the number of buttons, 0 when there is no mouse.
uint8_t mouse_reset();
// Hides the driver's own cursor.
void mouse_hide();
// Once per frame end while the light gun is on: the gun's position and trigger from the mouse.
void read_mouse();
// The gun's position and the trigger bit of port 0xDC from mouse_x, mouse_y, mouse_buttons.
void mouse_to_gun();
// Lays the mark over picture line L of the host screen when the gun points at that line.
void draw_crosshair(uint16_t picture_line);
