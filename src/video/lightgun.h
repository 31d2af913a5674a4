// The mouse as the Light Phaser: its position in picture coordinates and its trigger, the
// phaser's light sensor on port A's TH line, and the small blinking mark on the host screen where
// the gun points.
#pragma once
#include <cstdint>

extern uint8_t mouse_present; // buttons reported by the mouse driver at start-up, 0 = none
// Last reading of the mouse driver: x 0-639 (two units per host pixel), y 0-199, buttons.
extern uint16_t mouse_x, mouse_y, mouse_buttons;
extern uint16_t gun_x; // gun column in the picture, 0-255
extern uint16_t gun_y; // gun line in the picture, 0-191
// Which row of the mark is white; flips once per drawn frame.
extern uint8_t crosshair_phase;

// Asks the mouse driver to reset; the number of buttons, 0 when there is no mouse.
uint8_t mouse_reset();
// Hides the driver's own cursor.
void mouse_hide();
// Once per frame end while the light gun is on: the gun's position and trigger from the mouse.
void read_mouse();
// The frame end's work for the gun: the light seen in the frame is forgotten, then read_mouse.
void gun_frame_end();
// The gun's position and the trigger bit of port 0xDC from mouse_x, mouse_y, mouse_buttons.
void mouse_to_gun();
// Lays the mark over picture line L of the host screen when the gun points at that line.
void draw_crosshair(uint16_t picture_line);

// The sensor sees picture lines gun_y - GUN_FIELD_LINES to gun_y + GUN_FIELD_LINES, and on each
// the columns gun_x - GUN_FIELD_COLUMNS to gun_x + GUN_FIELD_COLUMNS.
constexpr int GUN_FIELD_LINES = 4;
constexpr int GUN_FIELD_COLUMNS = 4;
// From the first bright pixel in the field to the fall of TH, in pixels the beam draws meanwhile:
// on a target wider than the field the count latched is 32 pixels past the aim, where light-gun
// programs for the console expect it (they subtract about 32).
constexpr int GUN_DELAY_PIXELS = 36;
// How long TH stays low once it has fallen, in T-states.
constexpr int GUN_PULSE_TSTATES = 64;

// Whether picture line `line` lies in the sensor's field.
bool gun_field_has_line(int line);
// Picture line `line`, in the field, has just been drawn on the host screen as the beam draws it:
// the sensor looks at it (before the mark is laid over it).
void gun_sense_line(int line);
// Port A's TH input as the phaser drives it now: 0x40 high, 0x00 low while it sees light.
uint8_t gun_th();
// The T-state within its line at which TH last fell in this frame; false when it has not.
bool gun_th_fall_tstate(int *tstate);
