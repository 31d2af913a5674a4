// The light gun: mouse position to picture pixel, the trigger bit, and the blinking mark.
#include <gtest/gtest.h>

#include <cstring>

#include "core/machine.h"
#include "core/settings.h"
#include "host/pc.h"
#include "video/lightgun.h"
#include "video/ports.h"

namespace {

class LightgunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_defaults("corvale");
        allocate_machine_memory();
        machine_reset();
        mouse_buttons = 0;
        crosshair_phase = 0;
    }
    void TearDown() override { free_machine_memory(); }
    static void mouse(uint16_t x, uint16_t y, uint16_t buttons = 0) {
        mouse_x = x;
        mouse_y = y;
        mouse_buttons = buttons;
        mouse_to_gun();
    }
};

TEST_F(LightgunTest, MousePositionBecomesThePicturePixelClamped) {
    struct {
        uint16_t x, y, gx, gy;
    } const cases[] = {
        {0, 0, 0, 0},         // the host screen's corner
        {639, 199, 255, 191}, // the opposite corner
        {100, 50, 18, 46},    // host column 50, row 50
        {63, 3, 0, 0},        // just left of and above the picture
        {64, 4, 0, 0},        // the picture's first pixel
        {67, 5, 1, 1},        // odd x: half pixels fall to the column
        {575, 195, 255, 191}, // the picture's last pixel
        {576, 196, 255, 191}, // just past it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        mouse(c.x, c.y);
        EXPECT_EQ(gun_x, c.gx);
        EXPECT_EQ(gun_y, c.gy);
    }
}

TEST_F(LightgunTest, AnyOfTheThreeButtonsPullsTheTrigger) {
    port_dc = 0xFE; // player 1 up held on the keyboard
    for (uint16_t b : {1, 2, 4, 7}) {
        SCOPED_TRACE(b);
        mouse(320, 100, b);
        EXPECT_EQ(port_dc, 0xEE);
        mouse(320, 100, 0);
        EXPECT_EQ(port_dc, 0xFE);
    }
    mouse(320, 100, 8); // no fourth button
    EXPECT_EQ(port_dc, 0xFE);
}

TEST_F(LightgunTest, WithoutAMouseReadMouseChangesNothing) {
    mouse_present = 0;
    mouse(100, 50);
    mouse_x = 600;
    mouse_buttons = 1;
    read_mouse();
    EXPECT_EQ(gun_x, 18);
    EXPECT_EQ(port_dc, 0xFF);
}

// Draws every picture line's mark on a cleared host screen and returns the screen.
const uint8_t *draw_frame() {
    uint8_t *screen = display_memory();
    std::memset(screen, 0, PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT);
    for (uint16_t line = 0; line < 192; ++line)
        draw_crosshair(line);
    return screen;
}

int marked_bytes(const uint8_t *screen) {
    int n = 0;
    for (int i = 0; i < PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT; ++i)
        n += screen[i] != 0;
    return n;
}

TEST_F(LightgunTest, MarkIsATwoByTwoBlockWhiteOverBlackSwappingEachFrame) {
    mouse(100, 50); // gun (18, 46): host column 50, row 50
    const uint8_t *s = draw_frame();
    EXPECT_EQ(marked_bytes(s), 4);
    EXPECT_EQ(s[50 * 320 + 50], 65);
    EXPECT_EQ(s[50 * 320 + 51], 65);
    EXPECT_EQ(s[51 * 320 + 50], 66);
    EXPECT_EQ(s[51 * 320 + 51], 66);

    crosshair_phase = 1;
    s = draw_frame();
    EXPECT_EQ(marked_bytes(s), 4);
    EXPECT_EQ(s[50 * 320 + 50], 66);
    EXPECT_EQ(s[51 * 320 + 51], 65);

    mouse(102, 50); // gun_x 19: the mark stays on the even column
    crosshair_phase = 0;
    s = draw_frame();
    EXPECT_EQ(gun_x, 19);
    EXPECT_EQ(s[50 * 320 + 50], 65);
    EXPECT_EQ(s[50 * 320 + 51], 65);
    EXPECT_EQ(marked_bytes(s), 4);
}

TEST_F(LightgunTest, OnTheLastPictureLineOnlyTheUpperRowIsDrawn) {
    mouse(639, 199); // gun (255, 191)
    const uint8_t *s = draw_frame();
    EXPECT_EQ(marked_bytes(s), 2);
    EXPECT_EQ(s[195 * 320 + 286], 65);
    EXPECT_EQ(s[195 * 320 + 287], 65);
}

TEST_F(LightgunTest, CountersReportTheGunPosition) {
    emu_settings.lightgun = 1;
    struct {
        uint16_t mx, my;
        uint8_t h, v;
    } const cases[] = {
        {100, 50, 26, 47},   // gun (18, 46)
        {64, 4, 18, 1},      // gun (0, 0): (28 + 8) >> 1
        {520, 100, 0, 97},   // gun (228, 96): 228 + 28 + 0 wraps to 0
        {639, 199, 13, 192}, // gun (255, 191): (255 + 28) & 0xFF = 27
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my);
        mouse(c.mx, c.my);
        EXPECT_EQ(port_in(0x7F), c.h);
        EXPECT_EQ(port_in(0x7E), c.v);
    }
}

TEST_F(LightgunTest, EachReadOfPortBFlipsTheThLine) {
    emu_settings.lightgun = 1;
    gun_th = 0x40;
    EXPECT_EQ(port_dd, 0x1F);
    EXPECT_EQ(port_in(0xDD), 0x5F);
    EXPECT_EQ(gun_th, 0x00);
    EXPECT_EQ(port_in(0xDD), 0x1F);
    EXPECT_EQ(port_in(0xC1), 0x5F); // the mirror flips the same line
    EXPECT_EQ(gun_th, 0x00);
    // Without the gun a read leaves the line alone.
    emu_settings.lightgun = 0;
    port_in(0xDD);
    EXPECT_EQ(gun_th, 0x00);
}

TEST_F(LightgunTest, TriggerAndPositionReachTheGameAtTheFrameEnd) {
    emu_settings.lightgun = 1;
    mouse(300, 150, 1);
    EXPECT_EQ(port_in(0xDC), 0xEF);
    EXPECT_EQ(port_in(0x7E), 147);
    mouse(300, 150, 0);
    EXPECT_EQ(port_in(0xDC), 0xFF);
}

} // namespace
