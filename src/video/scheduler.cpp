// Placeholder until this part of the machine is built: every routine does nothing.
#include "video/scheduler.h"
#include "z80/z80.h"

uint16_t vline;
uint8_t frameskip_count;
void line_handler() { cycles_left += cycles_per_line; }
void line_counter_reload() {}
