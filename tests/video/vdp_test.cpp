// The VDP through its ports: the control pair and the two moving addresses, VRAM and colour
// RAM writes, the dirty-row list, register decoding, the status byte and the reset.
#include <gtest/gtest.h>

#include <vector>

#include "host/pc.h"
#include "support/port_bus.h"
#include "video/vdp_fixture.h"

namespace {

using VdpTest = VideoMachineTest;

// A VRAM pattern in which neighbouring bytes differ, so an address off by one shows.
void fill_vram_pattern() {
    for (int i = 0; i < VRAM_SIZE; ++i)
        VRAM[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
}

TEST_F(VdpTest, WriteSetupStoresBytesAndListsEachRowOnce) {
    control(0x00, 0x40);
    data(0x11);
    data(0x22);
    data(0x33);
    EXPECT_EQ(VRAM[0], 0x11);
    EXPECT_EQ(VRAM[1], 0x22);
    EXPECT_EQ(VRAM[2], 0x33);
    ASSERT_EQ(dirty_count, 1);
    EXPECT_EQ(dirty_rows[0], 0);
    EXPECT_EQ(dirty_rows[1], VDP_ROWS_END);
    EXPECT_EQ(row_dirty[0], 1);

    // Rows are listed in the order of their first change; a byte written with the value it
    // already holds (VRAM is zero) still marks its row.
    control(0xFC, 0x7F); // 0x3FFC: the last row
    data(0x00);
    control(0x03, 0x40); // back into row 0
    data(0x44);
    data(0x55); // 0x0004: row 1
    ASSERT_EQ(dirty_count, 3);
    EXPECT_EQ(dirty_rows[1], 0x0FFF);
    EXPECT_EQ(dirty_rows[2], 1);
    EXPECT_EQ(dirty_rows[3], VDP_ROWS_END);
    EXPECT_EQ(row_dirty[0x0FFF], 1);
    EXPECT_EQ(row_dirty[2], 0);
}

struct AddressCase {
    const char *what;
    uint8_t first, second; // the control pair
    int reads_before;      // data reads after the set-up
    bool check_write;      // then a data write of 0xEE: where it lands
    uint16_t expect_read;  // VRAM address whose byte the last read returned
    uint16_t expect_write;
};

// Names the case in the test list and in failure reports instead of dumping its bytes.
void PrintTo(const AddressCase &c, std::ostream *os) {
    *os << c.what;
}

class VdpAddressTest : public VideoMachineTest,
                       public ::testing::WithParamInterface<AddressCase> {};

TEST_P(VdpAddressTest, ReadAheadBetweenReadAndWriteAddresses) {
    const AddressCase &c = GetParam();
    fill_vram_pattern();
    control(c.first, c.second);
    uint8_t last = 0;
    for (int i = 0; i < c.reads_before; ++i)
        last = read_data();
    EXPECT_EQ(last, VRAM[c.expect_read]) << c.what;
    if (c.check_write) {
        data(0xEE);
        EXPECT_EQ(VRAM[c.expect_write], 0xEE) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VdpAddressTest,
    ::testing::Values(
        // A read set-up at a: the read returns a, and the next write lands at a + 2.
        AddressCase{"read set-up 0x0010", 0x10, 0x00, 1, true, 0x0010, 0x0012},
        // A read set-up alone: the write address already leads by one.
        AddressCase{"read set-up then write", 0x10, 0x00, 0, true, 0, 0x0011},
        // A write set-up at 5: a read returns the byte before it.
        AddressCase{"write set-up 0x0005", 0x05, 0x40, 1, true, 0x0004, 0x0006},
        // Both addresses wrap at 16 KB.
        AddressCase{"read set-up 0x3FFF", 0xFF, 0x3F, 2, true, 0x0000, 0x0002},
        AddressCase{"write set-up 0x0000 reads 0x3FFF", 0x00, 0x40, 1, true, 0x3FFF, 0x0001},
        // A register write is also a write set-up of the same 14 bits.
        AddressCase{"register 1 write", 0xE0, 0x81, 0, true, 0, 0x01E0},
        // Second bytes 0x8B-0xBF write no register but set up the address.
        AddressCase{"second byte 0x8B", 0x12, 0x8B, 1, true, 0x0B11, 0x0B13}));

TEST_F(VdpTest, RegisterWriteDecodesAndSetsTheWriteAddress) {
    control(0xE0, 0x81);
    EXPECT_EQ(vdp_reg[1], 0xE0);
    EXPECT_EQ(display_on, 1);
    EXPECT_EQ(vdp_write_addr, 0x01E0);
    data(0x99);
    EXPECT_EQ(VRAM[0x01E0], 0x99);
}

TEST_F(VdpTest, SecondBytesBeyondRegisterTenWriteNoRegister) {
    const uint8_t before[VDP_REGISTERS] = {vdp_reg[0], vdp_reg[1], vdp_reg[2], vdp_reg[3],
                                           vdp_reg[4], vdp_reg[5], vdp_reg[6], vdp_reg[7],
                                           vdp_reg[8], vdp_reg[9], vdp_reg[10]};
    for (int second = 0x8B; second <= 0xBF; ++second)
        control(0x5A, static_cast<uint8_t>(second));
    for (int r = 0; r < VDP_REGISTERS; ++r)
        EXPECT_EQ(vdp_reg[r], before[r]) << "register " << r;
    EXPECT_EQ(hscroll, 0);
    EXPECT_EQ(vscroll, 0);
}

TEST_F(VdpTest, RegisterZeroFlags) {
    struct Case {
        uint8_t value;
        uint8_t line_int, blank, early, hlock, vlock;
    };
    const Case cases[] = {
        {0x00, 0, 0, 0, 0, 0}, {0x10, 1, 0, 0, 0, 0}, {0x20, 0, 1, 0, 0, 0}, {0x08, 0, 0, 8, 0, 0},
        {0x40, 0, 0, 0, 1, 0}, {0x80, 0, 0, 0, 0, 1}, {0xFF, 1, 1, 8, 1, 1}, {0x07, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        control(c.value, 0x80);
        EXPECT_EQ(vdp_reg[0], c.value);
        EXPECT_EQ(line_int_enable, c.line_int) << int(c.value);
        EXPECT_EQ(left_blank, c.blank) << int(c.value);
        EXPECT_EQ(early_clock, c.early) << int(c.value);
        EXPECT_EQ(hscroll_lock, c.hlock) << int(c.value);
        EXPECT_EQ(vscroll_lock, c.vlock) << int(c.value);
    }
}

TEST_F(VdpTest, TableAddressRegisters) {
    // Register 2 moves the name table only while register 0 bit 2 is set.
    control(0x0C, 0x82);
    EXPECT_EQ(vdp_reg[2], 0x0C);
    EXPECT_EQ(name_table, VRAM + 0x3800);
    control(0x04, 0x80);
    control(0x0C, 0x82);
    EXPECT_EQ(name_table, VRAM + 0x3000);
    control(0xFF, 0x82); // only bits 1-3 count
    EXPECT_EQ(name_table, VRAM + 0x3800);
    control(0x01, 0x82);
    EXPECT_EQ(name_table, VRAM);

    const struct {
        uint8_t value;
        int offset;
    } sat[] = {{0xFF, 0x3F00}, {0x7E, 0x3F00}, {0x00, 0x0000}, {0x81, 0x0000}, {0x37, 0x1B00}};
    for (const auto &c : sat) {
        control(c.value, 0x85);
        EXPECT_EQ(sat_y, VRAM + c.offset) << int(c.value);
        EXPECT_EQ(sat_xn, VRAM + c.offset + 0x80) << int(c.value);
    }

    control(0xFF, 0x86);
    EXPECT_EQ(sprite_evram, EVRAM + 0x4000);
    EXPECT_EQ(sprite_vram, VRAM + 0x2000);
    EXPECT_EQ(sprite_tile_base, 256);
    control(0xFB, 0x86);
    EXPECT_EQ(sprite_evram, EVRAM);
    EXPECT_EQ(sprite_vram, VRAM);
    EXPECT_EQ(sprite_tile_base, 0);
}

TEST_F(VdpTest, ScrollRegistersAndTheOtherPlainRegisters) {
    control(0x21, 0x88);
    EXPECT_EQ(hscroll, 0x21);
    control(0x42, 0x89);
    EXPECT_EQ(vscroll, 0x42);
    control(0x5F, 0x83);
    EXPECT_EQ(vdp_reg[3], 0x5F);
    control(0x03, 0x84);
    EXPECT_EQ(vdp_reg[4], 0x03);
    control(0xF5, 0x87);
    EXPECT_EQ(vdp_reg[7], 0xF5);
    control(0x17, 0x8A);
    EXPECT_EQ(vdp_reg[10], 0x17);

    // Under the hardware's own line timing the horizontal scroll waits for the line's end.
    emu_settings.lineintmode = 2;
    control(0x33, 0x88);
    EXPECT_EQ(hscroll, 0x21);
    EXPECT_EQ(hscroll_pending, 0x33);
}

TEST_F(VdpTest, MasterSystemColourRamWrapsAtThirtyTwo) {
    const uint16_t read_before = vdp_read_addr;
    control(0x05, 0xC0);
    EXPECT_EQ(cram_target, 1);
    EXPECT_EQ(vdp_addr_mask, 0x1F);
    EXPECT_EQ(vdp_read_addr, read_before); // a colour RAM set-up leaves the read address
    data(0xFF);
    EXPECT_EQ(VPAL[5], 0x3F); // the top two bits do not exist
    for (int i = 0; i < 31; ++i)
        data(static_cast<uint8_t>(i));
    EXPECT_EQ(VPAL[4], 30);
    EXPECT_EQ(VPAL[0], 26);
    data(0x2A); // the 33rd write is back at 5
    EXPECT_EQ(VPAL[5], 0x2A);
    for (int i = 0x20; i < VPAL_SIZE; ++i)
        EXPECT_EQ(VPAL[i], 0) << i;

    // The upper six address bits of a colour RAM set-up are ignored.
    control(0x27, 0xFF);
    data(0x15);
    EXPECT_EQ(VPAL[7], 0x15);
    EXPECT_EQ(VRAM[0x3F27], 0);

    // A read returns the stored 6-bit byte and stays within colour RAM.
    control(0x07, 0xC0);
    for (int i = 0; i < 40; ++i)
        read_data();
    EXPECT_LE(vdp_read_addr, 0x1F);
    EXPECT_LE(vdp_write_addr, 0x1F);

    // A VRAM set-up takes the data port back.
    control(0x00, 0x40);
    EXPECT_EQ(cram_target, 0);
    EXPECT_EQ(vdp_addr_mask, 0x3FFF);
    data(0x77);
    EXPECT_EQ(VRAM[0], 0x77);
}

TEST_F(VdpTest, GameGearColourCompletesOnTheOddByte) {
    power_on(true);
    EXPECT_EQ(colour_map, gg_approx);
    control(0x02, 0xC0);
    EXPECT_EQ(vdp_addr_mask, 0x3F);
    data(0xFF); // low byte of colour 1 waits
    EXPECT_EQ(VPAL[2], 0xFF);
    EXPECT_EQ(gg_approx[1], 0);
    data(0x0F); // blue: colour 1 is full white
    EXPECT_EQ(gg_approx[1], 0x3F);

    // Red 4, green 8, blue 8: the top two bits of each, 00BBGGRR: 0x29.
    control(0x1A, 0xC0); // colour 13
    data(0x84);
    data(0x08);
    EXPECT_EQ(VPAL[0x1A], 0x84);
    EXPECT_EQ(VPAL[0x1B], 0x08); // Game Gear bytes are stored whole
    EXPECT_EQ(gg_approx[13], 0x29);

    // 64 bytes, then the address wraps.
    control(0x3F, 0xC0);
    data(0x0C); // high byte of colour 31 with VPAL[0x3E] = 0
    EXPECT_EQ(gg_approx[31], 0x30);
    data(0x30);
    EXPECT_EQ(VPAL[0], 0x30);
}

TEST_F(VdpTest, ResetPointsTheColourMapByMachine) {
    EXPECT_EQ(colour_map, VPAL);
    power_on(true);
    gg_approx[3] = 0x15;
    machine_reset();
    EXPECT_EQ(colour_map, gg_approx);
    EXPECT_EQ(gg_approx[3], 0);
}

TEST_F(VdpTest, SingleControlByteIsDroppedByADataAccess) {
    control(0x00, 0x41);
    port_out(PORT_VDP_CONTROL, 0x34);
    EXPECT_EQ(ctrl_pending, 1);
    data(0xAB);
    EXPECT_EQ(VRAM[0x0100], 0xAB);
    EXPECT_EQ(ctrl_pending, 0);
    // The next control byte starts a new pair.
    control(0x00, 0x42);
    data(0xCD);
    EXPECT_EQ(VRAM[0x0200], 0xCD);

    // A read and a status read drop it too.
    port_out(PORT_VDP_CONTROL, 0x34);
    read_data();
    EXPECT_EQ(ctrl_pending, 0);
    port_out(PORT_VDP_CONTROL, 0x34);
    port_in(PORT_VDP_CONTROL);
    EXPECT_EQ(ctrl_pending, 0);
    // The address is not touched by a single byte.
    port_out(PORT_VDP_CONTROL, 0x34);
    data(0x01);
    EXPECT_EQ(VRAM[0x0202], 0x01);
}

TEST_F(VdpTest, SecondControlPortAtBd) {
    port_out(0xBD, 0x00);
    port_out(0xBD, 0x43);
    data(0x5A);
    EXPECT_EQ(VRAM[0x0300], 0x5A);
    // Status is read at 0xBF only.
    EXPECT_EQ(port_in(0xBD), 0xFF);
}

TEST_F(VdpTest, StatusUnderMethodsZeroAndOneFollowsTheLine) {
    struct Case {
        uint8_t method, collision;
        uint16_t top, line;
        uint8_t expect;
    };
    const Case cases[] = {
        {0, 0x20, 304, 0, 0xBF},   {0, 0x20, 304, 63, 0xBF},  {0, 0x20, 304, 64, 0x3F},
        {0, 0x20, 304, 304, 0x3F}, {0, 0x20, 304, 305, 0xBF}, {0, 0x20, 304, 310, 0xBF},
        {0, 0x00, 304, 100, 0x1F}, {0, 0x00, 304, 0, 0x9F},   {1, 0x20, 255, 255, 0x3F},
        {1, 0x20, 255, 256, 0xBF}, {1, 0x00, 255, 64, 0x1F},
    };
    for (const Case &c : cases) {
        emu_settings.lineintmode = c.method;
        emu_settings.spritecollision = c.collision;
        emu_settings.top_line = c.top;
        vline = c.line;
        EXPECT_EQ(port_in(PORT_VDP_CONTROL), c.expect) << "line " << c.line;
        // Not a latch: a second read gives the same.
        EXPECT_EQ(port_in(PORT_VDP_CONTROL), c.expect) << "line " << c.line;
    }
}

TEST_F(VdpTest, StatusUnderMethodTwoIsALatchClearedByReading) {
    emu_settings.lineintmode = 2;
    port_in(PORT_VDP_CONTROL); // the latch becomes the collision setting
    EXPECT_EQ(port_in(PORT_VDP_CONTROL), 0x20);
    irq_lines = 0;
    while (vline != M2_FRAME_LINE)
        line_handler();
    EXPECT_EQ(port_in(PORT_VDP_CONTROL), 0xA0);
    EXPECT_EQ(port_in(PORT_VDP_CONTROL), 0x20);
    emu_settings.spritecollision = 0;
    EXPECT_EQ(port_in(PORT_VDP_CONTROL), 0x20);
    EXPECT_EQ(port_in(PORT_VDP_CONTROL), 0x00);
}

TEST_F(VdpTest, ResetValues) {
    control(0xFF, 0x80);
    control(0xFF, 0x81);
    control(0x00, 0x82);
    control(0x00, 0x85);
    control(0x04, 0x86);
    control(0x12, 0x88);
    control(0x34, 0x89);
    control(0x00, 0x8A);
    control(0x01, 0xC0);
    port_out(PORT_VDP_CONTROL, 0x99);
    machine_reset();
    for (int r : {0, 1, 2, 3, 5, 6, 7})
        EXPECT_EQ(vdp_reg[r], 0) << r;
    EXPECT_EQ(vdp_reg[4], 0xFF);
    EXPECT_EQ(vdp_reg[10], 0xFF);
    EXPECT_EQ(hscroll, 0);
    EXPECT_EQ(vscroll, 0);
    EXPECT_EQ(left_blank | early_clock | display_on | hscroll_lock | vscroll_lock, 0);
    EXPECT_EQ(line_int_enable, 0);
    EXPECT_EQ(ctrl_pending, 0);
    EXPECT_EQ(ctrl_first, 0);
    EXPECT_EQ(cram_target, 0);
    EXPECT_EQ(vdp_addr, 0);
    EXPECT_EQ(vdp_read_addr, 0);
    EXPECT_EQ(vdp_write_addr, 0);
    EXPECT_EQ(vdp_addr_mask, 0x3FFF);
    EXPECT_EQ(name_table, VRAM + 0x3800);
    EXPECT_EQ(sat_y, VRAM + 0x3F00);
    EXPECT_EQ(sat_xn, VRAM + 0x3F80);
    EXPECT_EQ(sprite_evram, EVRAM);
    EXPECT_EQ(sprite_vram, VRAM);
    EXPECT_EQ(sprite_tile_base, 0);
    EXPECT_EQ(next_line_int, 311);
    EXPECT_EQ(vline, 0);
    EXPECT_EQ(cycles_left, cycles_per_line);
}

// Colour RAM writes reload host palette entries at once; the DAC sees index, red, green, blue.
class VdpPaletteTest : public VideoMachineTest {
  protected:
    void SetUp() override {
        VideoMachineTest::SetUp();
        bus_watch_start();
    }
    void TearDown() override {
        bus_watch_stop();
        VideoMachineTest::TearDown();
    }
    static std::vector<uint8_t> dac_indices() { return bus_port_writes(PC_PORT_DAC_WRITE_INDEX); }
    static std::vector<uint8_t> dac_data() { return bus_port_writes(PC_PORT_DAC_DATA); }
};

TEST_F(VdpPaletteTest, MasterSystemColourLoadsItsEntryAndTheBorder) {
    control(0x05, 0x87); // border: sprite palette entry 5, colour RAM 0x15
    bus_clear_logs();
    control(0x03, 0xC0);
    data(0x3F); // white
    EXPECT_EQ(dac_indices(), (std::vector<uint8_t>{3}));
    EXPECT_EQ(dac_data(), (std::vector<uint8_t>{63, 63, 63}));

    bus_clear_logs();
    control(0x15, 0xC0);
    data(0x02); // the border colour: entry 64 follows, then entry 0x15
    EXPECT_EQ(dac_indices(), (std::vector<uint8_t>{DAC_BORDER, 0x15}));
    EXPECT_EQ(dac_data(), (std::vector<uint8_t>{47, 0, 0, 47, 0, 0}));

    // With colour approximation the palette is fixed: colour RAM changes load nothing.
    emu_settings.colourapprox = 1;
    bus_clear_logs();
    control(0x15, 0xC0);
    data(0x0C);
    control(0x06, 0x87);
    EXPECT_TRUE(dac_indices().empty());
    EXPECT_EQ(VPAL[0x15], 0x0C);
}

TEST_F(VdpPaletteTest, GameGearColourLoadsOnTheSecondByte) {
    power_on(true);
    bus_clear_logs();
    control(0x02, 0xC0);
    data(0xFF); // low byte of colour 1: no host colour changes
    EXPECT_TRUE(dac_indices().empty());
    data(0x0F);
    EXPECT_EQ(dac_indices(), (std::vector<uint8_t>{1}));
    EXPECT_EQ(dac_data(), (std::vector<uint8_t>{63, 63, 63}));
    EXPECT_EQ(gg_approx[1], 0x3F);

    // Colour 0 is also the Game Gear border.
    bus_clear_logs();
    control(0x00, 0xC0);
    data(0x0F);
    data(0x00);
    EXPECT_EQ(dac_indices(), (std::vector<uint8_t>{0, DAC_BORDER}));
    EXPECT_EQ(dac_data(), (std::vector<uint8_t>{63, 0, 0, 63, 0, 0}));
}

TEST_F(VdpPaletteTest, TmsModeNeedsRegisterFourAtThreeWithModeFourOff) {
    control(0x04, 0x80); // mode 4
    bus_clear_logs();
    control(0x03, 0x84);
    EXPECT_EQ(vdp_reg[4], 3);
    EXPECT_FALSE(vdp_tms_mode());
    EXPECT_TRUE(dac_indices().empty()); // the colour RAM keeps the picture

    // Leaving mode 4 enters the TMS9918 mode: colour 2 is its medium green.
    control(0x00, 0x80);
    EXPECT_TRUE(vdp_tms_mode());
    const std::vector<uint8_t> indices = dac_indices();
    ASSERT_GT(indices.size(), 3u);
    EXPECT_EQ(indices[2], 2);
    const std::vector<uint8_t> rgb = dac_data();
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 6, rgb.begin() + 9),
              (std::vector<uint8_t>{7, 47, 7}));

    // Register 4 written with 3 again in the TMS9918 mode reloads it; leaving it reloads nothing.
    bus_clear_logs();
    control(0x03, 0x84);
    EXPECT_FALSE(dac_indices().empty());
    bus_clear_logs();
    control(0xFF, 0x84);
    EXPECT_FALSE(vdp_tms_mode());
    EXPECT_TRUE(dac_indices().empty());
}

} // namespace
