// Placeholder until this part of the machine is built: every routine does nothing.
#include "video/vdp.h"

void vdp_control_write(uint8_t) {}
void vdp_data_write(uint8_t) {}
uint8_t vdp_data_read() { return 0; }
uint8_t vdp_status_read() { return 0; }
void vdp_power_on() {}
