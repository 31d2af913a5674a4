// The scan-line scheduler: called by the interpreter at the end of every line, it runs the
// line counter, the interrupts, the drawing of the line and everything done once a frame.
#pragma once
#include <cstdint>

constexpr int cycles_per_line = 228; // T-states per scan line
constexpr int first_line = 64;       // methods 0 and 1: scan line of picture line 0
constexpr int end_line = 256;        // methods 0 and 1: first scan line after the picture

// Line-interrupt method 2 (the hardware's own timing): picture line L is drawn on scan line
// 28 + L, the line counter runs on lines 27-219 and the frame interrupt comes on line 220.
constexpr int M2_FIRST_COUNTED = 27;
constexpr int M2_FRAME_LINE = 220;

// How long a request stays up under methods 0 and 1, in scan lines.
constexpr uint8_t IRQ_FRAME_LINES = 0x20;
constexpr uint8_t IRQ_LINE_LINES = 0xFF;

extern uint16_t vline;          // current scan line, 0 to lines_per_frame - 1
extern uint8_t line_counter;    // the VDP's line counter
extern uint16_t next_line_int;  // method 1: scan line of the next line interrupt, 0xFFFF none
extern uint8_t irq_lines;       // interrupt request towards the Z80 (0: none)
extern uint8_t frameskip_count; // frames since the last drawn frame; drawn while 0
extern uint64_t lines_run;      // scan lines run since start-up: the program's emulated time

// Emulated time in T-states, to the instruction: the lines run and the part of this line gone.
int64_t emulated_tstates();

// The picture line the beam draws during the current scan line (the V counter's line):
// negative above the picture, 192 or more below it.
int beam_picture_line();

// One scan line has ended (cycles_left went negative; the Z80's pc is in z80_state).
void line_handler();
// Register 10 was written: the line counter's reaction under the current method.
void line_counter_reload();
