// The video display processor: registers, VRAM and colour RAM access through the control and
// data ports, and the status byte. Register writes are decoded here into flag bytes and
// pointers, so the renderer and the scan-line scheduler never decode a register themselves.
#pragma once
#include <cstdint>

constexpr int VDP_REGISTERS = 11;         // registers 0-10 (8 and 9 live in hscroll, vscroll)
constexpr int VDP_ROWS = 4096;            // 4-byte VRAM rows: one 8-pixel row of one tile
constexpr uint16_t VDP_ROWS_END = 0x1000; // end mark behind the last entry of dirty_rows
constexpr uint16_t VDP_VRAM_MASK = 0x3FFF;
constexpr uint16_t VDP_CRAM_MASK_SMS = 0x1F; // 32 colour bytes
constexpr uint16_t VDP_CRAM_MASK_GG = 0x3F;  // 32 colours of two bytes

// Second control byte: top two bits choose the operation.
constexpr uint8_t VDP_CODE_READ = 0x00;     // VRAM read set-up
constexpr uint8_t VDP_CODE_WRITE = 0x40;    // VRAM write set-up
constexpr uint8_t VDP_CODE_REGISTER = 0x80; // register write (also a write set-up)
constexpr uint8_t VDP_CODE_CRAM = 0xC0;     // colour RAM set-up

// Register 0 bits.
constexpr uint8_t VDP_R0_EARLY_CLOCK = 0x08;  // sprites 8 pixels to the left
constexpr uint8_t VDP_R0_MODE4_TABLE = 0x04;  // register 2 moves the name table only when set
constexpr uint8_t VDP_R0_LINE_INT = 0x10;     // line interrupt enable
constexpr uint8_t VDP_R0_LEFT_BLANK = 0x20;   // leftmost 8 pixels show the border
constexpr uint8_t VDP_R0_HSCROLL_LOCK = 0x40; // screen lines 0-15 not scrolled horizontally
constexpr uint8_t VDP_R0_VSCROLL_LOCK = 0x80; // columns 24-31 not scrolled vertically
// Register 1 bits.
constexpr uint8_t VDP_R1_ZOOM = 0x01;      // sprites doubled
constexpr uint8_t VDP_R1_TALL = 0x02;      // 8x16 sprites
constexpr uint8_t VDP_R1_FRAME_INT = 0x20; // frame interrupt enable
constexpr uint8_t VDP_R1_DISPLAY = 0x40;   // display on
// Register 4 value that selects the TMS9918 Graphics II renderer.
constexpr uint8_t VDP_R4_TMS = 3;
// Status bits.
constexpr uint8_t VDP_STATUS_FRAME = 0x80;

// Registers 0-7 and 10 as last written.
extern uint8_t vdp_reg[VDP_REGISTERS];
extern uint8_t hscroll;         // register 8 in effect
extern uint8_t hscroll_pending; // register 8 as written under line-interrupt method 2
extern uint8_t vscroll;         // register 9

// The control-port protocol and the two moving addresses.
extern uint8_t ctrl_pending;    // 1 after the first byte of a control pair
extern uint8_t ctrl_first;      // that first byte
extern uint16_t vdp_addr;       // address as last set up
extern uint16_t vdp_read_addr;  // next data-port read
extern uint16_t vdp_write_addr; // next data-port write
extern uint16_t vdp_addr_mask;  // 0x3FFF for VRAM, 0x1F or 0x3F for colour RAM
extern uint8_t cram_target;     // 1: the data port reaches VPAL, 0: VRAM

extern uint8_t status_latch; // status flags of line-interrupt method 2

// Decoded register bits.
extern uint8_t line_int_enable; // register 0 bit 4, 0/1
extern uint8_t left_blank;      // register 0 bit 5, 0/1
extern uint8_t early_clock;     // register 0 bit 3, 0 or 8
extern uint8_t hscroll_lock;    // register 0 bit 6, 0/1
extern uint8_t vscroll_lock;    // register 0 bit 7, 0/1
extern uint8_t display_on;      // register 1 bit 6, 0/1

// Decoded table addresses.
extern uint8_t *name_table;   // VRAM + (register 2 & 0x0E) * 1024
extern uint8_t *sat_y;        // the 64 sprite Y bytes
extern uint8_t *sat_xn;       // sat_y + 0x80: 64 (X, tile) pairs
extern uint8_t *sprite_evram; // decoded sprite patterns: EVRAM, or EVRAM + 0x4000 (tiles 256-511)
extern uint8_t *sprite_vram;  // raw sprite patterns: VRAM, or VRAM + 0x2000
extern uint16_t sprite_tile_base; // 0 or 256: first tile of the sprite patterns

// Colours for colour approximation: a palette index (0-31) to a 6-bit Master System colour.
extern uint8_t gg_approx[32]; // Game Gear colours cut to 00BBGGRR
extern uint8_t *colour_map;   // VPAL (Master System) or gg_approx (Game Gear)

// Tile rows changed since EVRAM was last brought up to date.
extern uint8_t row_dirty[VDP_ROWS];       // 1 for every row listed in dirty_rows
extern uint16_t dirty_rows[VDP_ROWS + 1]; // changed rows in order, then VDP_ROWS_END
extern uint16_t dirty_count;              // entries before the end mark

// The picture is a TMS9918 Graphics II picture: register 4 holds 3 while register 0 does not
// select mode 4. A mode 4 program may leave 3 in register 4 (it means nothing in mode 4), and
// its picture stays a mode 4 picture.
inline bool vdp_tms_mode() {
    return vdp_reg[4] == VDP_R4_TMS && !(vdp_reg[0] & VDP_R0_MODE4_TABLE);
}

void vdp_control_write(uint8_t value);
void vdp_data_write(uint8_t value);
uint8_t vdp_data_read();
uint8_t vdp_status_read();

// Power-on state of the VDP and the colour map (part of the machine reset).
void vdp_power_on();

// The colour map for the machine kind in gg_cart, with gg_approx rebuilt from the whole colour
// RAM: for colour RAM that arrived in one piece (a snapshot) rather than through the data port.
void vdp_colour_map_rebuild();
