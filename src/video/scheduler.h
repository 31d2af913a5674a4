// The scan-line scheduler: called by the interpreter at the end of every line, it runs the
// line counter, the interrupts, the drawing of the line and everything done once a frame.
#pragma once
#include <cstdint>

constexpr int cycles_per_line = 228;
constexpr int first_line = 64;

extern uint16_t vline;
extern uint8_t frameskip_count;

void line_handler();
void line_counter_reload();
