// Test images that nobody here wrote, run whole (each a fraction of a second): they read the
// VDP's addresses, status and counters and take its interrupts, then print what they found.
// The texts are read back from the name table in VRAM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/front_end.h"
#include "support/rom_boot.h"
#include "video/display.h"
#include "video/vdp.h"

namespace {

const char *const VDPTEST = "../shared/roms/sms/test/VDPTEST.sms";
const char *const VCOUNTER = "../shared/roms/sms/test/V_Counter_Test_by_Charles_MacDonald_PD.sms";

// VDPTEST's font starts with the blank at tile 0: tile t shows the character t + 0x20.
constexpr int VDPTEST_CHARS = 0x20;

class VdpRomTest : public ::testing::Test {
  protected:
    void TearDown() override { rom_boot_end(); }
    // The row of the name table that holds the label, or an empty string.
    static std::string row_with(const std::string &label, int char_offset) {
        for (int row = 0; row < 28; ++row) {
            std::string text = rom_boot_text(row, 0, 32, char_offset);
            if (text.find(label) != std::string::npos) return text;
        }
        return "";
    }
    static std::string screen(int char_offset) {
        std::string all;
        for (int row = 0; row < 24; ++row)
            all += rom_boot_text(row, 0, 32, char_offset) + "\n";
        return all;
    }
};

TEST_F(VdpRomTest, VdpTestMenuIsAModeFourPicture) {
    rom_boot_options options;
    options.frames = 300;
    ASSERT_TRUE(rom_boot_run(VDPTEST, options));
    // The program leaves 3 in register 4 with mode 4 on: still a mode 4 picture.
    EXPECT_EQ(vdp_reg[4], 3);
    EXPECT_EQ(vdp_reg[0] & VDP_R0_MODE4_TABLE, VDP_R0_MODE4_TABLE);
    EXPECT_TRUE(rom_boot_screen_has("Please select a test!", VDPTEST_CHARS))
        << screen(VDPTEST_CHARS);
    EXPECT_TRUE(rom_boot_screen_has("* SMS VDP Test.", VDPTEST_CHARS));

    // The menu stands on a plain blue background: the bottom picture line, drawn by the
    // mode 4 renderer, is one colour with no red or green in it.
    pc_picture picture;
    pc_read_published(&picture);
    ASSERT_GT(picture.generation, 0u);
    const uint8_t *line = picture.pixels + (191 + 4) * 320 + 32;
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(line[x], line[0]) << x;
    const uint8_t *rgb = picture.dac[line[0]];
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_GT(rgb[2], 0);
}

TEST_F(VdpRomTest, VdpTestDataPortPage) {
    rom_boot_options options;
    options.frames = 420;
    options.keys = "300:alt"; // button 1 on the first entry: the SMS VDP test
    ASSERT_TRUE(rom_boot_run(VDPTEST, options));
    const std::string page = screen(VDPTEST_CHARS);
    ASSERT_NE(row_with("SMS VDP data test", VDPTEST_CHARS), "") << page;
    // The control and data ports as this machine models them: the read address leads the
    // write address after a read set-up and trails it after a write set-up, both wrap at
    // 16 KB, any data or status access drops a pending control byte. The rows this model
    // answers "Error." (a read buffer filled by writes, a single control byte that moves the
    // address, one address shared with colour RAM) are left out.
    for (const char *label :
         {"Normal read/write:", "Read after code1 wr:", "Read after code2 wr:",
          "Write after code0 wr:", "Write after code2 wr:", "Write after code3 wr:",
          "Mixed read/write:", "1byte wr keeps wr mode:", "Address wraps at $3FFF:",
          "Rd VDPCtrl reset latch:", "Rd VDPData reset latch:", "Wr VDPData reset latch:",
          "Unused regs, no effect:"}) {
        const std::string row = row_with(label, VDPTEST_CHARS);
        EXPECT_NE(row.find(" Ok."), std::string::npos) << label << "\n" << page;
    }
}

TEST_F(VdpRomTest, VdpTestCountersAndInterruptsUnderTheHardwareTiming) {
    rom_boot_options options;
    options.frames = 500;
    options.keys = "300:alt,420:alt"; // the data page, then the miscellaneous page
    options.lineintmode = 2;
    options.lines_per_frame = 262;
    ASSERT_TRUE(rom_boot_run(VDPTEST, options));
    const std::string page = screen(VDPTEST_CHARS);
    ASSERT_NE(row_with("SMS VDP misc test", VDPTEST_CHARS), "") << page;
    // The V counter sequence, the frame interrupt on the line the counter reads 0xC1, and the
    // frame flag kept until the status is read. (The H counter follows the T-states instead
    // of being latched, and ports are decoded exactly, so those rows read "Error.")
    EXPECT_NE(row_with("VCounter values:", VDPTEST_CHARS).find("NTSC Ok."), std::string::npos)
        << page;
    EXPECT_NE(row_with("Frame IRQ VCount:", VDPTEST_CHARS).find(" Ok."), std::string::npos) << page;
    EXPECT_NE(row_with("VINT flag keept:", VDPTEST_CHARS).find(" Ok."), std::string::npos) << page;
}

// The V counter test samples port 0x7E once per scan line and shows the 262 values in pages
// of 128, eight columns of sixteen; "VBL:" is the counter read in the frame interrupt.
std::vector<int> v_counter_page(int entries) {
    std::vector<int> values;
    for (int column = 0; column < 8; ++column) {
        for (int row = 0; row < 16 && static_cast<int>(values.size()) < entries; ++row) {
            const std::string hex = rom_boot_text(6 + row, 1 + column * 3, 2);
            values.push_back(std::stoi(hex, nullptr, 16));
        }
    }
    return values;
}

TEST_F(VdpRomTest, VCounterTestUnderTheHardwareTiming) {
    // NTSC, 262 lines: the counter runs 0x00-0xDA, then jumps back to 0xD5 and runs to 0xFF.
    std::vector<int> expect;
    for (int line = 0; line < 262; ++line)
        expect.push_back(line <= 0xDA ? line : line - 6);
    const char *const pages[] = {"50:alt,100:ctrl", "50:alt,100:ctrl,140:ctrl",
                                 "50:alt,100:ctrl,140:ctrl,180:ctrl"};
    std::vector<int> values;
    for (int p = 0; p < 3; ++p) {
        rom_boot_options options;
        options.frames = 220;
        options.keys = pages[p]; // 262 lines, run the 256 x 192 test, then page on
        options.lineintmode = 2;
        options.lines_per_frame = 262;
        ASSERT_TRUE(rom_boot_run(VCOUNTER, options));
        ASSERT_EQ(rom_boot_text(4, 1, 9), "Page: " + std::to_string(p) + "/2") << p;
        // The frame interrupt comes on the line the counter reads 0xC1.
        EXPECT_EQ(rom_boot_text(4, 24, 7), "VBL: C1");
        const std::vector<int> page = v_counter_page(p < 2 ? 128 : 6);
        values.insert(values.end(), page.begin(), page.end());
    }
    EXPECT_EQ(values, expect);
}

TEST_F(VdpRomTest, VCounterTestFrameInterruptUnderMethodZero) {
    rom_boot_options options;
    options.frames = 200;
    options.keys = "100:ctrl";
    ASSERT_TRUE(rom_boot_run(VCOUNTER, options));
    ASSERT_EQ(rom_boot_text(4, 1, 9), "Page: 0/2");
    // Method 0 raises the frame interrupt as the frame wraps, above the picture.
    EXPECT_EQ(rom_boot_text(4, 24, 7), "VBL: FF");
}

} // namespace
