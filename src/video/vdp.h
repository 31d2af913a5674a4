// The video display processor: registers, VRAM and colour RAM access through the control and
// data ports, and the status byte.
#pragma once
#include <cstdint>

void vdp_control_write(uint8_t value);
void vdp_data_write(uint8_t value);
uint8_t vdp_data_read();
uint8_t vdp_status_read();

// Power-on state of the VDP and the colour map (part of the machine reset).
void vdp_power_on();
