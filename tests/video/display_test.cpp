// The host side of the picture: where picture lines sit on the 320 x 200 screen, the cleared
// screen and border, and the TMS9918 expansion table.
#include <gtest/gtest.h>

#include <cstring>

#include "core/machine.h"
#include "core/settings.h"
#include "host/pc.h"
#include "support/display_fixture.h"
#include "video/display.h"

namespace {

class DisplayTest : public DisplayFixture {
  protected:
    static long offset(int line) { return scr_line[line] - display_memory(); }
};

TEST_F(DisplayTest, PictureLinesAreCentredOnTheHostScreen) {
    for (uint8_t ggscreen : {0, 1}) {
        emu_settings.ggscreen = ggscreen; // ignored on a Master System
        build_scr_line();
        EXPECT_EQ(offset(0), 4 * 320 + 32);
        EXPECT_EQ(offset(191), 195 * 320 + 32);
    }
    gg_mode = 1;
    emu_settings.ggscreen = 0;
    build_scr_line();
    EXPECT_EQ(offset(24), 28 * 320 + 32); // the window's first pixel at column 80 of row 28
    EXPECT_EQ(offset(167), 171 * 320 + 32);
}

TEST_F(DisplayTest, LargeGameGearLayoutLeavesARowForEveryFourthLine) {
    gg_mode = 1;
    emu_settings.ggscreen = 1;
    build_scr_line();
    struct {
        int line, row;
    } const cases[] = {{24, 10}, {25, 12}, {26, 13}, {27, 14}, {28, 15}, {29, 17}, {167, 189}};
    for (const auto &c : cases)
        EXPECT_EQ(offset(c.line), c.row * 320 + 32) << c.line;
}

TEST_F(DisplayTest, ClearScreenFillsWithTheBorderOrBlack) {
    clear_screen();
    for (int i = 0; i < 64000; ++i)
        ASSERT_EQ(display_memory()[i], DAC_BORDER) << i;
    emu_settings.colourapprox = 1;
    clear_screen();
    for (int i = 0; i < 64000; ++i)
        ASSERT_EQ(display_memory()[i], 0) << i;
}

TEST_F(DisplayTest, TmsExpansionTablePicksTheColourNibbles) {
    struct {
        uint8_t colour, nibble, expected[4];
    } const cases[] = {
        {0x4B, 0x0, {0xB, 0xB, 0xB, 0xB}}, {0x4B, 0xF, {0x4, 0x4, 0x4, 0x4}},
        {0x4B, 0x8, {0x4, 0xB, 0xB, 0xB}}, {0x4B, 0x5, {0xB, 0x4, 0xB, 0x4}},
        {0xF0, 0x1, {0x0, 0x0, 0x0, 0xF}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(0, std::memcmp(scr_table + c.colour * 64 + c.nibble * 4, c.expected, 4))
            << int(c.colour) << "," << int(c.nibble);
        EXPECT_EQ(scr_table_row[c.colour], scr_table + c.colour * 64);
    }
}

} // namespace
