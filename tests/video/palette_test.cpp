// The host palette: Master System and Game Gear colours on the 6-bit DAC, the border entry,
// the fixed and TMS9918 palettes, and the light-gun colours 65 and 66.
#include <gtest/gtest.h>

#include <cstring>

#include "core/machine.h"
#include "core/settings.h"
#include "host/front_end.h"
#include "host/pc.h"
#include "support/display_fixture.h"
#include "video/display.h"
#include "video/vdp.h"

namespace {

struct rgb {
    uint8_t r, g, b;
    bool operator==(const rgb &) const = default;
};
std::ostream &operator<<(std::ostream &os, const rgb &c) {
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

class PaletteTest : public DisplayFixture {
  protected:
    void SetUp() override {
        pc_init(host_options{});
        DisplayFixture::SetUp();
    }
    void TearDown() override {
        DisplayFixture::TearDown();
        pc_shutdown();
    }
    static rgb dac(int entry) {
        static pc_picture picture;
        pc_read_current(&picture);
        return {picture.dac[entry][0], picture.dac[entry][1], picture.dac[entry][2]};
    }
};

TEST_F(PaletteTest, MasterSystemColoursUseFourLevels) {
    struct {
        uint8_t colour;
        rgb expected;
    } const cases[] = {
        {0x3F, {63, 63, 63}}, {0x15, {31, 31, 31}}, {0x02, {47, 0, 0}}, {0x0C, {0, 63, 0}},
        {0x10, {0, 0, 31}},   {0x00, {0, 0, 0}},    {0xC1, {31, 0, 0}}, // the top two bits are not
                                                                        // a colour
    };
    for (const auto &c : cases) {
        set_sms_colour(7, c.colour);
        EXPECT_EQ(dac(7), c.expected) << int(c.colour);
    }
}

TEST_F(PaletteTest, GameGearColoursUseSixteenLevels) {
    struct {
        uint8_t lo, hi;
        rgb expected;
    } const cases[] = {
        {0x0F, 0x00, {63, 0, 0}}, {0x10, 0x01, {0, 7, 7}},   {0xFF, 0x0F, {63, 63, 63}},
        {0x00, 0xF0, {0, 0, 0}},  {0x21, 0x03, {7, 11, 15}}, {0x00, 0x08, {0, 0, 35}},
    };
    for (const auto &c : cases) {
        set_gg_colour(3, c.lo, c.hi);
        EXPECT_EQ(dac(3), c.expected) << int(c.lo) << "," << int(c.hi);
    }
}

TEST_F(PaletteTest, FixedPaletteShowsAllSixtyFourColoursAndTheGunColours) {
    emu_settings.colourapprox = 1;
    load_fixed_palette();
    auto level = [](int v) { return uint8_t(v ? 16 * v + 15 : 0); };
    for (int n = 0; n < 64; ++n)
        EXPECT_EQ(dac(n), (rgb{level(n & 3), level((n >> 2) & 3), level(n >> 4)})) << n;
    EXPECT_EQ(dac(DAC_BORDER), (rgb{0, 0, 0}));
    EXPECT_EQ(dac(DAC_WHITE), (rgb{63, 63, 63}));
    EXPECT_EQ(dac(DAC_BLACK), (rgb{0, 0, 0}));
}

TEST_F(PaletteTest, TmsPaletteLoadsSixteenColoursAndBlackAbove) {
    vdp_reg[4] = 3;
    set_sms_colour(DAC_BORDER, 0x3F);
    load_fixed_palette();
    EXPECT_EQ(dac(0), (rgb{0, 0, 0}));
    EXPECT_EQ(dac(1), (rgb{0, 0, 0}));
    EXPECT_EQ(dac(2), (rgb{7, 47, 7}));
    EXPECT_EQ(dac(7), (rgb{15, 47, 55}));
    EXPECT_EQ(dac(13), (rgb{47, 15, 39}));
    EXPECT_EQ(dac(15), (rgb{55, 55, 55}));
    for (int n = 16; n < 64; ++n)
        EXPECT_EQ(dac(n), (rgb{0, 0, 0})) << n;
    EXPECT_EQ(dac(DAC_BORDER), (rgb{0, 0, 0}));
    EXPECT_EQ(dac(DAC_WHITE), (rgb{63, 63, 63}));
}

TEST_F(PaletteTest, RegisterFourOfThreeWithModeFourOnKeepsTheMasterSystemColours) {
    vdp_reg[0] = 0x04;
    vdp_reg[4] = 3;
    load_fixed_palette();
    EXPECT_EQ(dac(2), (rgb{47, 0, 0}));
    EXPECT_EQ(dac(63), (rgb{63, 63, 63}));
}

TEST_F(PaletteTest, BorderFollowsRegisterSevenOrGameGearColourZero) {
    vdp_reg[7] = 0x05;
    VPAL[0x15] = 0x03; // red
    VPAL[0x05] = 0x30; // the background entry of the same number: not the border
    update_border();
    EXPECT_EQ(dac(DAC_BORDER), (rgb{63, 0, 0}));
    emu_settings.noborder = 1;
    update_border();
    EXPECT_EQ(dac(DAC_BORDER), (rgb{0, 0, 0}));
    emu_settings.noborder = 0;
    gg_mode = 1;
    VPAL[0] = 0xF0; // green 15
    VPAL[1] = 0x01; // blue 1
    update_border();
    EXPECT_EQ(dac(DAC_BORDER), (rgb{0, 63, 7}));
}

TEST_F(PaletteTest, ClearScreenSetsTheOverscanToTheBorderEntry) {
    static pc_picture picture;
    clear_screen();
    pc_read_current(&picture);
    EXPECT_EQ(picture.overscan, DAC_BORDER);
    emu_settings.colourapprox = 1;
    clear_screen();
    pc_read_current(&picture);
    EXPECT_EQ(picture.overscan, 0);
}

} // namespace
