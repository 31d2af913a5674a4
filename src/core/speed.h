// The speed model: the busy-wait unit, the measured frame costs, and the choice of frame skip
// and slow-down that keeps the emulation near the console's speed. Times are in units of
// 50 microseconds: a console frame at 50 Hz lasts 400 units.
#pragma once
#include <cstdint>

constexpr uint32_t SPEED_UNITS_PER_FRAME_AT_100 = 40000; // 400 units x 100 percent
constexpr uint64_t SPEED_UNIT_NS = 50000;                // one unit: 50 microseconds
constexpr uint16_t PIT_DIVISOR_400HZ = 0x0BA6;           // 1,193,182 Hz / 2982
constexpr uint8_t PIT_CHANNEL0_SQUARE_WAVE = 0x36;       // channel 0, low then high byte, mode 3

extern uint32_t time_d;               // busy-wait bodies in one unit of 50 microseconds
extern volatile uint32_t timer_ticks; // 400 Hz ticks counted while a measurement runs
extern uint8_t measuring;       // a frame-cost measurement runs: the line handler counts frames
extern uint8_t measured_frames; // frames completed in that measurement; the tenth ends it

// The cost model: base_cost is one frame emulated without drawing, times 6/5; draw_cost is the
// extra cost of drawing, by register-4 class (0: not 3, 1: TMS9918 mode 3) and display kind.
enum : uint8_t { DRAW_KIND_SMS = 0, DRAW_KIND_GG_SMALL = 1, DRAW_KIND_GG_LARGE = 2 };
extern uint32_t base_cost;
extern uint32_t draw_cost[2][3];

void start_timer();
void stop_timer();
uint32_t calibrate_delay();
uint32_t measure_frame_cost(uint8_t reg4, uint8_t machine, uint8_t gg_size, uint8_t skip);
void measure_all_frame_costs();
uint16_t percent_speed(uint8_t reg4);
void choose_frameskip(uint8_t reg4);
uint16_t choose_slowdown(uint8_t reg4);
void retune_speed(uint8_t reg4);
// base_cost after the options switch the frame between 311 and 262 lines.
void base_cost_for_lines(uint16_t old_lines, uint16_t new_lines);
// The wait at the end of every emulated frame: as long as slowdown x time_d busy-wait bodies.
void slowdown_wait();
