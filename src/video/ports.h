// The Z80's I/O port map: VDP, PSG, YM2413, pads, the Game Gear's own ports, the counters.
// Ports are decoded by their exact low 8 bits; any port not listed does nothing when written
// and reads 0xFF.
#pragma once
#include <cstdint>

constexpr uint8_t PORT_GG_START = 0x00;        // read: Start button (bit 7) and region (bit 6)
constexpr uint8_t PORT_GG_LINK_DATA = 0x01;    // link port parallel data
constexpr uint8_t PORT_GG_LINK_DIR = 0x02;     // link port direction (write only)
constexpr uint8_t PORT_GG_SERIAL_TX = 0x03;    // serial transmit byte
constexpr uint8_t PORT_GG_SERIAL_RX = 0x04;    // serial receive byte (read only)
constexpr uint8_t PORT_GG_SERIAL_CTL = 0x05;   // serial control and status
constexpr uint8_t PORT_GG_STEREO = 0x06;       // PSG channel routing to left/right
constexpr uint8_t PORT_IO_CONTROL = 0x3F;      // TH/TR directions and output levels
constexpr uint8_t PORT_V_COUNTER = 0x7E;       // read: current scan line
constexpr uint8_t PORT_H_COUNTER = 0x7F;       // read: position in the line
constexpr uint8_t PORT_PSG = 0x7F;             // write: SN76489
constexpr uint8_t PORT_VDP_CONTROL_ALT = 0xBD; // write: a second VDP control port
constexpr uint8_t PORT_VDP_DATA = 0xBE;
constexpr uint8_t PORT_VDP_CONTROL = 0xBF; // write: control pair; read: status
constexpr uint8_t PORT_PAD_A_ALT = 0xC0;
constexpr uint8_t PORT_PAD_B_ALT = 0xC1;
constexpr uint8_t PORT_PAD_A = 0xDC; // player 1 and player 2 up/down, active low
constexpr uint8_t PORT_PAD_B = 0xDD; // player 2 rest, reset button, TH inputs
constexpr uint8_t PORT_DE = 0xDE;
constexpr uint8_t PORT_FM_ADDRESS = 0xF0; // YM2413 register address
constexpr uint8_t PORT_FM_DATA = 0xF1;    // YM2413 register data
constexpr uint8_t PORT_FM_DETECT = 0xF2;  // YM2413 presence latch

extern uint8_t port_dc;    // pad port A image: player 1 and player 2's up/down, active low
extern uint8_t port_dd;    // pad port B image: player 2's rest, reset (bit 4), active low
extern uint8_t port_de;    // returned unchanged
extern uint8_t io_control; // last byte written to port 0x3F
extern uint8_t gg_port0;   // Game Gear port 0: Start (bit 7, active low); bit 6 made on read
extern uint8_t gg_port1;   // Game Gear link-port data
extern uint8_t gg_port2;   // Game Gear link-port direction, stored only
extern uint8_t gg_port3;   // Game Gear serial transmit
extern uint8_t gg_port4;   // Game Gear serial receive: never filled
extern uint8_t gg_port5;   // Game Gear serial control: bits 0-2 status, 3-5 from the game
extern uint8_t fm_detect;  // YM2413 detection latch
extern uint8_t ym_addr;    // YM2413 register address latch

void port_out(uint8_t port, uint8_t value);
uint8_t port_in(uint8_t port);

// The V and H counters as ports 0x7E and 0x7F read them now.
uint8_t v_counter();
uint8_t h_counter();
// The H counter as it counts, `tstate` T-states into a scan line.
uint8_t h_counter_at(int tstate);

// Power-on values of the port images (part of the machine reset).
void ports_power_on();
