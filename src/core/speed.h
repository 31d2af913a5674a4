// The speed model: the busy-wait unit, the measured frame costs, and the choice of frame skip
// and slow-down that keeps the emulation near the console's speed.
#pragma once
#include <cstdint>

extern uint32_t time_d;         // busy-wait bodies in one unit of 50 microseconds
extern volatile uint32_t timer_ticks;  // 400 Hz ticks counted while a measurement runs
extern uint8_t measuring;       // a frame-cost measurement runs: the line handler counts frames
extern uint8_t measured_frames; // frames completed in that measurement; the tenth ends it

uint32_t calibrate_delay();
uint32_t measure_frame_cost(uint8_t reg4, uint8_t machine, uint8_t gg_size, uint8_t skip);
void measure_all_frame_costs();
uint16_t percent_speed(uint8_t reg4);
void choose_frameskip(uint8_t reg4);
uint16_t choose_slowdown(uint8_t reg4);
void retune_speed(uint8_t reg4);
// The wait at the end of every emulated frame: slowdown units of time_d busy-wait bodies.
void slowdown_wait();
