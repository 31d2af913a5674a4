// The Z80's I/O port map: VDP, PSG, YM2413, pads, the Game Gear's own ports, the counters.
#pragma once
#include <cstdint>

constexpr uint8_t PORT_VDP_DATA = 0xBE;
constexpr uint8_t PORT_VDP_CONTROL = 0xBF;

extern uint8_t port_dc;   // pad port A image: player 1 and player 2's up/down, active low
extern uint8_t port_dd;   // pad port B image: player 2's rest, reset, light-gun TH
extern uint8_t gg_port0;  // Game Gear port 0: Start (bit 7, active low) and region
extern uint8_t io_control;
extern uint8_t port_de;
extern uint8_t fm_detect;
extern uint8_t gg_port1;

void port_out(uint8_t port, uint8_t value);
uint8_t port_in(uint8_t port);

// Power-on values of the port images (part of the machine reset).
void ports_power_on();
