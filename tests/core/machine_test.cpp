// Paging through the slice tables and the Sega mapper registers.
#include <gtest/gtest.h>

#include <vector>

#include "core/machine.h"
#include "core/settings.h"

namespace {

// A loaded image of page_count pages whose every byte holds its page number.
class PagingTest : public ::testing::Test {
  protected:
    void load_pages(int page_count, uint8_t mask) {
        settings_defaults("corvale");
        allocate_machine_memory();
        machine_reset();
        for (int p = 0; p < page_count; ++p) {
            pages.emplace_back(ROM_PAGE_SIZE, static_cast<uint8_t>(p));
            rom_pages[p] = pages.back().data();
        }
        rom_page_count = page_count;
        bank_mask = mask;
        set_initial_map();
    }
    void TearDown() override {
        for (int p = 0; p < MAX_ROM_PAGES; ++p)
            rom_pages[p] = nullptr;
        rom_page_count = 0;
        free_machine_memory();
    }
    static uint8_t read(uint16_t a) { return read_bank[a >> 13][a]; }
    static void write(uint16_t a, uint8_t v) {
        write_bank[a >> 13][a] = v;
        if (a > 0xFFFB) mapper_write(a, v);
    }
    std::vector<std::vector<uint8_t>> pages;
};

TEST_F(PagingTest, FrameRegisterIsMaskedAndMirroredInRam) {
    load_pages(4, 0x03);
    write(0xFFFE, 0x05);
    EXPECT_EQ(read(0x4000), 1);
    EXPECT_EQ(read(0x7FFF), 1);
    EXPECT_EQ(read(0xFFFE), 0x01);
    EXPECT_EQ(read(0xDFFE), 0x01);
    write(0xFFFF, 0x03);
    EXPECT_EQ(read(0x8000), 3);
    EXPECT_EQ(read(0xBFFF), 3);
}

TEST_F(PagingTest, CartridgeRamMapsBothBanksAndUnmaps) {
    load_pages(4, 0x03);
    write(0xFFFF, 2);
    write(0xFFFC, 0x08);
    write(0x8000, 0xAA);
    write(0xBFFF, 0xBB);
    EXPECT_EQ(BRAM[0][0], 0xAA);
    EXPECT_EQ(BRAM[0][0x3FFF], 0xBB);
    write(0xFFFC, 0x0C);
    write(0x8001, 0xCC);
    EXPECT_EQ(BRAM[1][1], 0xCC);
    EXPECT_EQ(read(0x8000), 0);
    // While RAM is mapped a frame-2 write changes the register and its mirror only.
    write(0xFFFF, 1);
    EXPECT_EQ(frame2_bank, 1);
    EXPECT_EQ(read(0xDFFF), 1);
    EXPECT_EQ(read(0x8001), 0xCC);
    write(0xFFFC, 0x00);
    EXPECT_EQ(read(0x8000), 1);
    EXPECT_EQ(read(0xDFFC), 0x00);
}

TEST_F(PagingTest, WritesToRomAndUnusedRegisterChangeNothingVisible) {
    load_pages(2, 0x01);
    write(0x0123, 0x55);
    write(0x4123, 0x55);
    write(0x8123, 0x55);
    EXPECT_EQ(read(0x0123), 0);
    EXPECT_EQ(read(0x4123), 1);
    EXPECT_EQ(read(0x8123), 0);
    write(0xFFFD, 0x77);
    EXPECT_EQ(read(0xDFFD), 0x77);
    EXPECT_EQ(read(0x0000), 0);
    EXPECT_EQ(read(0x4000), 1);
}

TEST_F(PagingTest, OnePageImageShowsPageZeroEverywhere) {
    load_pages(1, 0x00);
    for (uint16_t a : {0x0000, 0x3FFF, 0x4000, 0x7FFF, 0x8000, 0xBFFF})
        EXPECT_EQ(read(a), 0) << a;
    EXPECT_EQ(read(0xFFFE), 1); // the reset's frame-1 value, as the Z80 reads it back
    EXPECT_EQ(read(0xFFFF), 0);
}

TEST_F(PagingTest, RamMirrorsAtE000) {
    load_pages(1, 0x00);
    write(0xC010, 0x42);
    EXPECT_EQ(read(0xE010), 0x42);
    write(0xF000, 0x24);
    EXPECT_EQ(read(0xD000), 0x24);
}

TEST_F(PagingTest, PageBeyondA24PageImageWrapsOntoExistingPages) {
    load_pages(24, 0x1F);
    write(0xFFFE, 26);
    EXPECT_EQ(read(0x4000), 2); // 26 mod 24
    EXPECT_EQ(read(0xFFFE), 26);
}

} // namespace

#include "sound/psg.h"

namespace {

// A tone byte the game had half written before the reset must not swallow the first byte the
// game writes after it.
TEST(MachineResetTest, ForgetsAHalfWrittenPsgToneByte) {
    settings_defaults("corvale");
    emu_settings.adlib = 0;
    allocate_machine_memory();
    machine_reset();
    psg_port_write(0x85); // tone 0, low four bits: waits for its second byte
    machine_reset();
    psg_port_write(0x9F); // volume of tone 0 off
    EXPECT_EQ(psg_regs[1], 0x0F);
    EXPECT_EQ(psg_regs[0], 0xFFFF);
    free_machine_memory();
}

} // namespace
