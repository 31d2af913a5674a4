// Placeholder until this part of the machine is built: every routine does nothing.
#include "video/ports.h"

uint8_t port_dc, port_dd, gg_port0, io_control, port_de, fm_detect, gg_port1;
void port_out(uint8_t, uint8_t) {}
uint8_t port_in(uint8_t) { return 0xFF; }
void ports_power_on() {}
