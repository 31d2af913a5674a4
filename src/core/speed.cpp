// Placeholder until this part of the machine is built: every routine does nothing.
#include "core/speed.h"

uint32_t time_d;
volatile uint32_t timer_ticks;
uint8_t measuring;
uint8_t measured_frames;
uint32_t calibrate_delay() { return 0; }
uint32_t measure_frame_cost(uint8_t, uint8_t, uint8_t, uint8_t) { return 0; }
void measure_all_frame_costs() {}
uint16_t percent_speed(uint8_t) { return 100; }
void choose_frameskip(uint8_t) {}
uint16_t choose_slowdown(uint8_t) { return 0; }
void retune_speed(uint8_t) {}
void slowdown_wait() {}
