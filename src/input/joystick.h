// PC joysticks and four-button pads on the game port, played as the console's pads.
// Detection and the centre measurement run once at start-up; the poll runs once per frame and
// presses and releases the same pad bits the keyboard handler writes.
#pragma once
#include <cstdint>

// Game port 0x201: a write starts the four axis one-shots; an axis bit reads 1 while its
// one-shot runs (longer for a larger deflection); a button bit reads 0 while held.
constexpr uint8_t GAME_PORT_A_X = 0x01;
constexpr uint8_t GAME_PORT_A_Y = 0x02;
constexpr uint8_t GAME_PORT_B_X = 0x04;
constexpr uint8_t GAME_PORT_B_Y = 0x08;
constexpr uint8_t GAME_PORT_A_BUTTON1 = 0x10;
constexpr uint8_t GAME_PORT_A_BUTTON2 = 0x20;
constexpr uint8_t GAME_PORT_B_BUTTON1 = 0x40; // button 3 of a four-button pad
constexpr uint8_t GAME_PORT_B_BUTTON2 = 0x80; // button 4 of a four-button pad

// The most polls of one axis timing: an axis that never drops (a joystick with its Y
// potentiometer missing) ends the timing here instead of holding the program.
constexpr uint16_t GAME_PORT_MAX_POLLS = 0xFFFF;

// Axis order in the arrays below.
enum : int { JOY_A_X = 0, JOY_A_Y = 1, JOY_B_X = 2, JOY_B_Y = 3 };

extern uint16_t axis_count[4]; // polls counted while each axis bit read 1
extern uint16_t button_up[4];  // 1 when game-port bit 4, 5, 6 or 7 read 1 (not held)
extern uint16_t axis_low[4];   // dead zone per axis, from the centre measurement
extern uint16_t axis_high[4];
// The bits of port_dc, port_dd and gg_port0 the joysticks held down in the last poll.
extern uint8_t joy_pressed[3];
// 1 once buttons 3 and 4 of a four-button pad were seen released; the next press of either
// sends one pause.
extern uint8_t pause_armed;

void detect_joysticks();
void read_game_port();
void measure_centres();
void poll_joysticks();

// The two halves of the poll around read_game_port: give back what the joysticks pressed last
// time, then press what axis_count and button_up show now.
void joystick_release();
void joystick_press();
