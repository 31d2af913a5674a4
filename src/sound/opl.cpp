// Access to the host's OPL chip: index/data writes with the configured settling time, the
// timer test that finds the chip, reset into PSG use and shut-down.
#include "core/settings.h"
#include "host/pc.h"
#include "sound/psg.h"
#include "sound/ym2413.h"

uint8_t opl_found;

// The chip needs time after each index and data write; reading the status port is the delay.
// Each entry: status reads after the index write, after the data write.
static const uint8_t opl_delay_reads[3][2] = {
    {0, 0},  // "fast"
    {6, 35}, // "slow"
    {2, 12}, // "medium"
};

static void opl_write_ports(uint16_t index_port, uint16_t data_port, uint8_t reg, uint8_t value) {
    const uint8_t speed = emu_settings.adlibspeed;
    if (speed > 2) return;
    outb(index_port, reg);
    for (int i = 0; i < opl_delay_reads[speed][0]; ++i)
        inb(index_port);
    outb(data_port, value);
    for (int i = 0; i < opl_delay_reads[speed][1]; ++i)
        inb(index_port);
}

void opl_write(uint8_t reg, uint8_t value) {
    opl_write_ports(PC_PORT_OPL_INDEX, PC_PORT_OPL_DATA, reg, value);
}

void opl_write_bank2(uint8_t reg, uint8_t value) {
    opl_write_ports(PC_PORT_OPL_INDEX2, PC_PORT_OPL_DATA2, reg, value);
}

// Every register to zero, every total level to full attenuation, waveform select enabled,
// rhythm mode on.
static void opl_clear_registers() {
    for (int r = 0x00; r <= 0xFE; ++r)
        opl_write(static_cast<uint8_t>(r), 0x00);
    for (int r = 0x40; r <= 0x54; ++r)
        opl_write(static_cast<uint8_t>(r), 0xFF);
    opl_write(OPL_REG_TEST, 0x20);
    opl_write(OPL_REG_RHYTHM, 0x28);
}

uint8_t opl_detect() {
    if (emu_settings.adlib == 0) return 0;
    // Timer 1 is started with the largest count; after a short delay it must have expired
    // (status bits 7 and 6), and before it was started no flag may be set.
    opl_write(OPL_REG_TEST, 0x00);
    opl_write(OPL_REG_TIMER_CTRL, 0x60);
    opl_write(OPL_REG_TIMER_CTRL, 0x80);
    const uint8_t before = inb(PC_PORT_OPL_INDEX) & OPL_STATUS_TIMER_BITS;
    opl_write(OPL_REG_TIMER1, 0xFF);
    opl_write(OPL_REG_TIMER_CTRL, 0x21);
    for (int i = 0; i < 200; ++i)
        inb(PC_PORT_OPL_INDEX);
    const uint8_t after = inb(PC_PORT_OPL_INDEX) & OPL_STATUS_TIMER_BITS;
    opl_write(OPL_REG_TIMER_CTRL, 0x60);
    opl_write(OPL_REG_TIMER_CTRL, 0x80);
    if (after != 0xC0 || before != 0) {
        emu_settings.adlib = 0;
        return 0;
    }
    opl_clear_registers();
    sound_silence();
    opl_reset();
    if (emu_settings.opl3) opl_write_bank2(OPL_REG_OPL3_MODE, 0x01);
    return 1;
}

void opl_reset() {
    if (emu_settings.adlib != 1) return;
    opl_clear_registers();
    opl_setup_fm(1);
    opl_setup_psg();
}

void opl_shutdown() {
    sound_silence();
    if (opl_found == 1) {
        opl_write(OPL_REG_TIMER_CTRL, 0x60);
        opl_write(OPL_REG_TIMER_CTRL, 0x80);
        opl_write(OPL_REG_RHYTHM, 0x00);
    }
    if (emu_settings.opl3 == 1) opl_write_bank2(OPL_REG_OPL3_MODE, 0x00);
}
