// The port map: exact decoding, the pad ports and the region test of port B, the Game Gear
// ports, the YM2413 latches, and the V and H counters under each line-interrupt method.
#include <gtest/gtest.h>

#include "sound/psg.h"
#include "sound/ym2413.h"
#include "video/lightgun.h"
#include "video/vdp_fixture.h"

namespace {

using PortsTest = VideoMachineTest;

TEST_F(PortsTest, UnlistedPortsReadFF) {
    // Pad and latch bytes that are not 0xFF, so a partially decoded mirror would show.
    port_dc = 0x12;
    port_dd = 0x13;
    port_de = 0x14;
    gg_port1 = 0x15;
    emu_settings.fmsound = 1;
    port_out(PORT_FM_DETECT, 0x16);
    control(0x00, 0x00); // VRAM 0 holds 0: a data port mirror would read 0
    for (int port : {0x02, 0x06, 0x07, 0x3E, 0x3F, 0x40, 0x41, 0x7D, 0x80, 0xBC, 0xBD, 0xC2,
                     0xC3, 0xDB, 0xDF, 0xE0, 0xF0, 0xF1, 0xF3, 0xFC, 0xFD, 0xFE, 0xFF})
        EXPECT_EQ(port_in(static_cast<uint8_t>(port)), 0xFF) << "port " << port;
}

TEST_F(PortsTest, ListedReadPorts) {
    port_dc = 0x12;
    port_dd = 0x1B;
    port_de = 0x34;
    EXPECT_EQ(port_in(0xDC), 0x12);
    EXPECT_EQ(port_in(0xC0), 0x12);
    EXPECT_EQ(port_in(0xDE), 0x34);
    // Export machine, io_control at its reset value 0xFF: bit 6 clear, bit 7 as port_dd.
    EXPECT_EQ(port_in(0xDD), 0x1B);
    EXPECT_EQ(port_in(0xC1), 0x1B);
}

TEST_F(PortsTest, UnlistedPortsWriteNothing) {
    control(0x00, 0x40);
    for (int port : {0x3E, 0x7E, 0x40, 0xBC, 0x80, 0xC0, 0xDC, 0xDD, 0xFF}) {
        port_out(static_cast<uint8_t>(port), 0x81); // would be a register write on the VDP
        EXPECT_EQ(ctrl_pending, 0) << "port " << port;
        EXPECT_EQ(vdp_reg[1], 0) << "port " << port;
        EXPECT_EQ(VRAM[0], 0) << "port " << port;
    }
    EXPECT_EQ(io_control, 0xFF);
    EXPECT_EQ(port_dc, 0xFF);
    EXPECT_EQ(port_dd, 0x1F);
}

TEST_F(PortsTest, PortBRegionRules) {
    struct Case {
        const char *what;
        uint8_t language, io, dd, expect;
    };
    const Case cases[] = {
        {"export, both TH out high", 0, 0xF5, 0x1F, 0xDF},
        {"export, both TH out low", 0, 0x55, 0xDF, 0x1F},
        {"export, TH levels not both high", 0, 0xA5, 0xFF, 0x3F},
        {"export, pins as inputs", 0, 0xFF, 0xDF, 0x9F},
        {"export, pins as inputs, bit 7 clear", 0, 0xFF, 0x5F, 0x1F},
        {"export, TR as outputs too", 0, 0xF0, 0xFF, 0xBF},
        {"Japanese reflects no TH", 1, 0xF5, 0x1F, 0x1F},
        {"Japanese, bit 7 as the image", 1, 0x55, 0xDF, 0x9F},
    };
    for (const Case &c : cases) {
        emu_settings.language = c.language;
        port_out(PORT_IO_CONTROL, c.io);
        EXPECT_EQ(io_control, c.io);
        port_dd = c.dd;
        EXPECT_EQ(port_in(PORT_PAD_B), c.expect) << c.what;
    }
}

TEST_F(PortsTest, LightGunWithoutLightLeavesThHigh) {
    // No light seen in this frame: port A's TH input reads high on every read, where without the
    // gun the export machine's port B shows bit 6 clear.
    emu_settings.lightgun = 1;
    port_dd = 0x1F;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(port_in(PORT_PAD_B), 0x5F);
        EXPECT_EQ(port_in(PORT_PAD_B_ALT), 0x5F);
    }
    // With port A's TH set as an output the phaser cannot drive it: the region rules hold.
    port_out(PORT_IO_CONTROL, 0xF5);
    EXPECT_EQ(port_in(PORT_PAD_B), 0xDF);
    port_out(PORT_IO_CONTROL, 0x55);
    EXPECT_EQ(port_in(PORT_PAD_B), 0x1F);
    // A Japanese machine sees the phaser's TH as well.
    port_out(PORT_IO_CONTROL, 0xFF);
    emu_settings.language = 1;
    EXPECT_EQ(port_in(PORT_PAD_B), 0x5F);
}

TEST_F(PortsTest, GameGearPorts) {
    // Port 0: bit 6 from the language, bit 7 the start button.
    EXPECT_EQ(port_in(0x00), 0xC0);
    emu_settings.language = 1;
    EXPECT_EQ(port_in(0x00), 0x80);
    gg_port0 = 0x40; // start held, bit 6 of the image ignored
    EXPECT_EQ(port_in(0x00), 0x00);
    emu_settings.language = 0;
    gg_port0 = 0x00;
    EXPECT_EQ(port_in(0x00), 0x40);

    port_out(0x01, 0x5A);
    EXPECT_EQ(port_in(0x01), 0x5A);
    port_out(0x02, 0x12);
    EXPECT_EQ(gg_port2, 0x12);
    EXPECT_EQ(port_in(0x02), 0xFF); // the direction byte is never read back
    port_out(0x03, 0x34);
    EXPECT_EQ(port_in(0x03), 0x34);
    EXPECT_EQ(port_in(0x04), gg_port4); // nothing fills the receive byte

    // Port 5: status bits 0-2 stay, 3-5 from the game, 6-7 cleared.
    const uint8_t status = port_in(0x05) & 0x07;
    EXPECT_EQ(status, 0x04); // no write ever changes it
    port_out(0x05, 0xFF);
    EXPECT_EQ(port_in(0x05), status | 0x38);
    port_out(0x05, 0xC2);
    EXPECT_EQ(port_in(0x05), status);

    // The reset restores the pad and link bytes but not ports 2-5.
    machine_reset();
    EXPECT_EQ(port_in(0x01), 0xFF);
    EXPECT_EQ(gg_port2, 0x12);
    EXPECT_EQ(port_in(0x03), 0x34);
    EXPECT_EQ(gg_port0, 0x80);
}

TEST_F(PortsTest, FmDetectionLatchFollowsTheFmSetting) {
    emu_settings.fmsound = 0;
    port_out(PORT_FM_DETECT, 0x01);
    EXPECT_EQ(port_in(PORT_FM_DETECT), 0xFF);
    emu_settings.fmsound = 1;
    port_out(PORT_FM_DETECT, 0x01);
    EXPECT_EQ(port_in(PORT_FM_DETECT), 0x01);
    emu_settings.fmsound = 0;
    EXPECT_EQ(port_in(PORT_FM_DETECT), 0x01); // read back whatever fmsound is
    machine_reset();
    EXPECT_EQ(port_in(PORT_FM_DETECT), 0xFF);
}

TEST_F(PortsTest, FmRegisterFileIsKeptWithoutTheFmUnit) {
    emu_settings.fmsound = 0;
    port_out(PORT_FM_ADDRESS, 0x10);
    EXPECT_EQ(ym_addr, 0x10);
    port_out(PORT_FM_DATA, 0x55);
    EXPECT_EQ(ym_regs[0x10], 0x55);
    port_out(PORT_FM_ADDRESS, 0x30);
    port_out(PORT_FM_DATA, 0x66);
    EXPECT_EQ(ym_regs[0x30], 0x66);
    EXPECT_EQ(ym_regs[0x10], 0x55);
}

struct VCase {
    uint8_t method;
    uint16_t line;
    uint8_t expect;
};

TEST_F(PortsTest, VCounterByMethod) {
    const VCase cases[] = {
        // Methods 0 and 1: the picture starts on scan line 64, above it the counter is 0xFF.
        {0, 0, 0xFF},
        {0, 63, 0xFF},
        {0, 64, 0x00},
        {0, 255, 0xBF},
        {0, 310, 0xF6},
        {1, 10, 0xFF},
        {1, 100, 36},
        // Method 2: NTSC-like, 0x00 on line 27, jumps from 0xDA back to 0xD5.
        {2, 0, 0xE5},
        {2, 26, 0xFF},
        {2, 27, 0x00},
        {2, 218, 0xBF},
        {2, 245, 0xDA},
        {2, 246, 0xD5},
        {2, 261, 0xE4},
        {2, 262, 0xD7},
        {2, 310, 0xD7},
    };
    for (const VCase &c : cases) {
        emu_settings.lineintmode = c.method;
        vline = c.line;
        EXPECT_EQ(port_in(PORT_V_COUNTER), c.expect)
            << "method " << int(c.method) << " line " << c.line;
    }
    // The light gun leaves the counter to count as it does.
    emu_settings.lightgun = 1;
    for (const VCase &c : cases) {
        emu_settings.lineintmode = c.method;
        vline = c.line;
        EXPECT_EQ(port_in(PORT_V_COUNTER), c.expect)
            << "with the gun, method " << int(c.method) << " line " << c.line;
    }
}

TEST_F(PortsTest, HCounterFollowsTheTStatesOfTheLine) {
    const struct {
        int16_t left;
        uint8_t expect;
    } cases[] = {
        {228, 0xF3}, // start of the line
        {210, 0x00}, // after 18 T-states
        {16, 0x92},  // 212
        {15, 0x92},  // 213
        {14, 0xE9},  // 214: the jump
        {0, 0xF4},   // end of the line
        {-4, 0xF7},  // an instruction that overran: 232 T-states
    };
    for (const auto &c : cases) {
        cycles_left = c.left;
        EXPECT_EQ(port_in(PORT_H_COUNTER), c.expect) << "cycles_left " << c.left;
    }
}

TEST_F(PortsTest, HCounterCountsWithTheLightGunWhenNoLightWasSeen) {
    emu_settings.lightgun = 1;
    for (int16_t left : {228, 210, 120, 16, 0}) {
        cycles_left = left;
        EXPECT_EQ(port_in(PORT_H_COUNTER), h_counter_at(228 - left)) << "cycles_left " << left;
    }
    cycles_left = 210;
    EXPECT_EQ(port_in(PORT_H_COUNTER), 0x00);
}

TEST_F(PortsTest, PsgIsWrittenAtItsOwnPortOnly) {
    const uint16_t volume0 = psg_regs[1];
    for (int port : {0x40, 0x41, 0x7E, 0x7D, 0xFF})
        port_out(static_cast<uint8_t>(port), 0x93); // channel 0 volume 3
    EXPECT_EQ(psg_regs[1], volume0);
    port_out(PORT_PSG, 0x93);
    EXPECT_EQ(psg_regs[1], 3);
}

TEST_F(PortsTest, StereoRegisterOnlyOnAGameGearCartridge) {
    port_out(PORT_GG_STEREO, 0x12);
    EXPECT_EQ(gg_stereo, 0xFF);
    power_on(true);
    port_out(PORT_GG_STEREO, 0x12);
    EXPECT_EQ(gg_stereo, 0x12);
    machine_reset();
    EXPECT_EQ(gg_stereo, 0xFF);
}

} // namespace
