// A machine freshly reset with its sound in PSG use on a watched OPL, for the sound tests.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "core/machine.h"
#include "core/settings.h"
#include "sound/psg.h"
#include "sound/speaker.h"
#include "sound/ym2413.h"
#include "support/port_bus.h"

using opl_stream = std::vector<bus_opl_write>;

class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_defaults("corvale");
        allocate_machine_memory();
        bus_watch_start(true);
        machine_reset();
        psg_reset();
        opl_reset();
        bus_clear_logs();
    }
    void TearDown() override {
        sound_log_close();
        bus_watch_stop();
        free_machine_memory();
    }
    // The two bytes of a tone register write through the PSG port.
    static void psg_tone(int channel, uint16_t divider) {
        psg_port_write(static_cast<uint8_t>(0x80 | channel << 5 | (divider & 0x0F)));
        psg_port_write(static_cast<uint8_t>(divider >> 4));
    }
    static void psg_volume(int channel, uint8_t attenuation) {
        psg_port_write(static_cast<uint8_t>(0x90 | channel << 5 | attenuation));
    }
    static void psg_noise(uint8_t control) { psg_port_write(0xE0 | control); }
    // A YM2413 register write as the port code makes it.
    static void ym(uint8_t reg, uint8_t value) {
        ym_regs[reg] = value;
        ym_register_write(reg, value);
    }
    static const opl_stream &stream() { return bus_opl_writes(); }
    // The writes since the log was last cleared, then clears it.
    static opl_stream take() {
        opl_stream s = bus_opl_writes();
        bus_clear_logs();
        return s;
    }
};
