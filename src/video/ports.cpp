// The port map: every Z80 IN and OUT ends here and is routed to the VDP, the PSG, the YM2413,
// or one of the small port bytes kept here (pads, I/O control, the Game Gear's ports 0-6).
#include "video/ports.h"

#include <iterator>

#include "core/machine.h"
#include "core/settings.h"
#include "sound/psg.h"
#include "sound/ym2413.h"
#include "video/lightgun.h"
#include "video/scheduler.h"
#include "video/vdp.h"
#include "z80/z80.h"

uint8_t port_dc = 0xFF;
uint8_t port_dd = 0x1F;
uint8_t port_de = 0xFF;
uint8_t io_control = 0xFF;
uint8_t gg_port0 = 0x80;
uint8_t gg_port1 = 0xFF;
uint8_t gg_port2 = 0xFF;
uint8_t gg_port3 = 0xFF;
uint8_t gg_port4 = 0xFF;
uint8_t gg_port5 = 0x04;
uint8_t fm_detect = 0xFF;
uint8_t ym_addr;

constexpr uint8_t GG_SERIAL_STATUS_BITS = 0x07;  // no write changes them
constexpr uint8_t GG_SERIAL_CONTROL_BITS = 0x38; // written by the game
constexpr uint8_t GG_REGION_EXPORT = 0x40;       // port 0 bit 6: 1 export, 0 Japanese
constexpr uint8_t PAD_B_TH_BITS = 0xC0;          // port B bits 6-7: TH inputs of both ports
constexpr uint8_t PAD_B_PORT_A_TH = 0x40;
constexpr uint8_t IO_TH_OUTPUTS = 0x5; // io_control low nibble: both TH outputs
constexpr uint8_t IO_PORT_A_TH_INPUT = 0x02;

void port_out(uint8_t port, uint8_t value) {
    switch (port) {
    case PORT_GG_LINK_DATA:
        gg_port1 = value;
        break;
    case PORT_GG_LINK_DIR:
        gg_port2 = value;
        break;
    case PORT_GG_SERIAL_TX:
        gg_port3 = value;
        break;
    case PORT_GG_SERIAL_CTL:
        gg_port5 = static_cast<uint8_t>((gg_port5 & GG_SERIAL_STATUS_BITS) |
                                        (value & GG_SERIAL_CONTROL_BITS));
        break;
    case PORT_GG_STEREO:
        // A Master System has no stereo register: both outputs keep every channel.
        psg_stereo_write(gg_cart ? value : 0xFF);
        break;
    case PORT_IO_CONTROL:
        io_control = value;
        break;
    case PORT_PSG:
        psg_port_write(value);
        break;
    case PORT_VDP_CONTROL_ALT:
    case PORT_VDP_CONTROL:
        vdp_control_write(value);
        break;
    case PORT_VDP_DATA:
        vdp_data_write(value);
        break;
    case PORT_FM_ADDRESS:
        ym_addr = value;
        break;
    case PORT_FM_DATA:
        // The register file follows the game even without the FM unit, so a snapshot or a
        // later switch to FM finds the registers the game wrote. An address byte always names
        // one of the 256.
        ym_regs[ym_addr] = value;
        if (emu_settings.fmsound == 1) ym_register_write(ym_addr, value);
        break;
    case PORT_FM_DETECT:
        if (emu_settings.fmsound == 1) fm_detect = value;
        break;
    default:
        break;
    }
}

uint8_t v_counter() {
    const emu_settings_record &s = emu_settings;
    if (s.lineintmode == 2) {
        // NTSC-like: 0x00-0xDA, then a jump back to 0xD5 for the rest of the frame.
        if (vline < 246) return static_cast<uint8_t>(vline - 27);
        if (vline < 262) return static_cast<uint8_t>(vline - 33);
        return 0xD7;
    }
    return vline >= first_line ? static_cast<uint8_t>(vline - first_line) : 0xFF;
}

uint8_t h_counter_at(int tstate) {
    const uint8_t h = static_cast<uint8_t>((3 * static_cast<uint16_t>(tstate)) >> 2);
    return static_cast<uint8_t>(h < 160 ? h - 13 : h + 73);
}

// Port A's TH pin is an input (bit 1 of the I/O control byte): the phaser can drive it.
static bool gun_drives_th() {
    return emu_settings.lightgun == 1 && (io_control & IO_PORT_A_TH_INPUT);
}

uint8_t h_counter() {
    // The VDP latches the counter when a TH input falls (port A's: the phaser's) and reads the
    // latched count back. Here the count is held until the frame ends, so that the next frame's
    // light latches it afresh and a frame without light reads it counting, as without the gun.
    int fall;
    if (gun_drives_th() && gun_th_fall_tstate(&fall)) return h_counter_at(fall);
    return h_counter_at(cycles_per_line - cycles_left);
}

// Port B: the pad bits of player 2 and the reset button, with the TH inputs in bits 6-7.
static uint8_t read_port_b() {
    const emu_settings_record &s = emu_settings;
    uint8_t value;
    if (s.language == 1) {
        value = port_dd & 0xBF; // a Japanese machine never reflects TH
    } else if ((io_control & 0x0F) == IO_TH_OUTPUTS) {
        // Export region test: with both TH pins set as outputs, their levels come back only as
        // a pair, both high or not both high.
        value = (io_control & 0xF0) == 0xF0 ? port_dd | PAD_B_TH_BITS
                                            : port_dd & static_cast<uint8_t>(~PAD_B_TH_BITS);
    } else {
        value = port_dd & 0xBF;
    }
    // The phaser on port A drives its TH input: low while it sees the screen's light.
    if (gun_drives_th()) value = static_cast<uint8_t>((value & ~PAD_B_PORT_A_TH) | gun_th());
    return value;
}

uint8_t port_in(uint8_t port) {
    switch (port) {
    case PORT_GG_START:
        return emu_settings.language == 1 ? (gg_port0 & static_cast<uint8_t>(~GG_REGION_EXPORT))
                                          : (gg_port0 | GG_REGION_EXPORT);
    case PORT_GG_LINK_DATA:
        return gg_port1;
    case PORT_GG_SERIAL_TX:
        return gg_port3;
    case PORT_GG_SERIAL_RX:
        return gg_port4;
    case PORT_GG_SERIAL_CTL:
        return gg_port5;
    case PORT_V_COUNTER:
        return v_counter();
    case PORT_H_COUNTER:
        return h_counter();
    case PORT_VDP_DATA:
        return vdp_data_read();
    case PORT_VDP_CONTROL:
        return vdp_status_read();
    case PORT_PAD_A:
    case PORT_PAD_A_ALT:
        return port_dc;
    case PORT_PAD_B:
    case PORT_PAD_B_ALT:
        return read_port_b();
    case PORT_DE:
        return port_de;
    case PORT_FM_DETECT:
        return fm_detect;
    default:
        return 0xFF;
    }
}

void ports_power_on() {
    port_dc = 0xFF;
    port_dd = 0x1F;
    gg_port0 = 0x80;
    io_control = 0xFF;
    port_de = 0xFF;
    fm_detect = 0xFF;
    gg_port1 = 0xFF;
}
