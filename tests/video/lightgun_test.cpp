// The light gun: mouse position to picture pixel, the trigger bit, the blinking mark, and the
// phaser's sensor: TH falling where the beam passes light near the aim, the H counter latched.
#include <gtest/gtest.h>

#include <cstring>

#include "core/machine.h"
#include "core/settings.h"
#include "host/pc.h"
#include "video/lightgun.h"
#include "video/ports.h"
#include "video/vdp_fixture.h"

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

TEST_F(LightgunTest, TriggerAndPositionReachTheGameAtTheFrameEnd) {
    emu_settings.lightgun = 1;
    mouse(300, 150, 1);
    EXPECT_EQ(port_in(0xDC), 0xEF);
    EXPECT_EQ(gun_x, 118);
    EXPECT_EQ(gun_y, 146);
    mouse(300, 150, 0);
    EXPECT_EQ(port_in(0xDC), 0xFF);
}

// The sensor on a powered-on machine with its host display: picture lines are painted on the
// host screen directly, and the beam is placed by the scan line and the T-states spent in it.
class PhaserSensorTest : public VideoMachineTest {
  protected:
    void SetUp() override {
        VideoMachineTest::SetUp();
        emu_settings.lightgun = 1;
        for (int line = 0; line < PICTURE_LINES; ++line)
            paint(line, 0, 255, DAC_BLACK);
        aim(100, 50);
    }
    // The gun at picture pixel (x, y), at a frame end, so nothing is seen yet.
    static void aim(int x, int y) {
        mouse_x = static_cast<uint16_t>(2 * (x + 32));
        mouse_y = static_cast<uint16_t>(y + 4);
        mouse_buttons = 0;
        mouse_to_gun();
        gun_frame_end();
    }
    static void paint(int line, int from, int to, uint8_t colour) {
        for (int x = from; x <= to; ++x)
            scr_line[line][x] = colour;
    }
    // Shows the sensor each line of its field, as the scheduler does when the beam starts it.
    static void scan_field() {
        for (int line = gun_y - GUN_FIELD_LINES; line <= gun_y + GUN_FIELD_LINES; ++line)
            gun_sense_line(line);
    }
    // The beam `t` T-states into picture line `line` (line-interrupt method 0).
    static void beam(int line, int t) {
        vline = static_cast<uint16_t>(first_line + line);
        cycles_left = static_cast<int16_t>(cycles_per_line - t);
    }
    static bool th_low() { return (port_in(PORT_PAD_B) & 0x40) == 0; }
};

TEST_F(PhaserSensorTest, ThFallsAsTheBeamPassesTheLightAndTheHCounterIsLatched) {
    for (int line = 40; line <= 60; ++line)
        paint(line, 80, 120, DAC_WHITE);
    scan_field();
    // The first bright column of the field is 96: TH falls when the beam has drawn 36 pixels
    // further, at count 132, which the counter reaches 106 T-states into the line.
    const uint8_t latched = 66;
    EXPECT_EQ(h_counter_at(106), latched);
    EXPECT_NE(h_counter_at(105), latched);

    beam(46, 50); // the field's first line, before its fall: nothing latched yet
    EXPECT_FALSE(th_low());
    EXPECT_EQ(port_in(PORT_H_COUNTER), h_counter_at(50));
    EXPECT_EQ(port_in(PORT_V_COUNTER), 46);

    struct {
        int line, t;
        bool low;
    } const cases[] = {
        {45, 150, false}, // above the field
        {50, 105, false}, {50, 106, true}, {50, 169, true},
        {50, 170, false}, {54, 120, true}, // the field's last line
        {55, 120, false},                  // below it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", T-state " << c.t);
        beam(c.line, c.t);
        EXPECT_EQ(th_low(), c.low);
        EXPECT_EQ(port_in(PORT_V_COUNTER), c.line); // the V counter counts as without the gun
    }

    // The counter reads the count latched at the last fall, long after it, until the frame ends.
    for (int line : {50, 54, 100, 191}) {
        beam(line, 200);
        EXPECT_EQ(port_in(PORT_H_COUNTER), latched) << "line " << line;
    }
    vline = 300;
    EXPECT_EQ(port_in(PORT_H_COUNTER), latched);
    gun_frame_end();
    EXPECT_EQ(port_in(PORT_H_COUNTER), h_counter_at(200));
    beam(50, 150);
    EXPECT_FALSE(th_low());
}

TEST_F(PhaserSensorTest, TheFirstBrightColumnInTheFieldSetsTheFall) {
    struct {
        int gun_x, from, to;
        int latched; // -1: no light
    } const cases[] = {
        {100, 0, 255, 66},   // the whole line bright: the field's first column, 96
        {100, 102, 140, 69}, // light from column 102 on: count 138
        {100, 104, 104, 70}, // the field's last column alone
        {100, 105, 140, -1}, // just outside the field
        {100, 60, 95, -1},   // ends just before it
        {2, 0, 255, 18},     // the field cut by the picture's left edge: column 0
        {250, 0, 255, 141},  // count 282, in the right border: 0x8D
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "gun_x " << c.gun_x << ", light " << c.from << "-" << c.to);
        paint(50, 0, 255, DAC_BLACK);
        paint(50, c.from, c.to, DAC_WHITE);
        aim(c.gun_x, 50);
        scan_field();
        beam(50, 227);
        EXPECT_EQ(port_in(PORT_H_COUNTER), c.latched < 0 ? h_counter_at(227) : c.latched);
    }
}

TEST_F(PhaserSensorTest, APulseLateInTheLineRunsIntoTheNext) {
    // Light from column 246 on: TH falls 206 T-states into each line and stays low 64 T-states,
    // so 42 of them fall in the next line.
    aim(250, 50);
    for (int line = 46; line <= 54; ++line)
        paint(line, 246, 255, DAC_WHITE);
    scan_field();
    beam(50, 205);
    EXPECT_FALSE(th_low());
    beam(50, 206);
    EXPECT_TRUE(th_low());
    beam(51, 41);
    EXPECT_TRUE(th_low());
    beam(51, 42);
    EXPECT_FALSE(th_low());
    beam(55, 41); // after the field's last line
    EXPECT_TRUE(th_low());
    beam(55, 42);
    EXPECT_FALSE(th_low());
}

TEST_F(PhaserSensorTest, OnlyColoursBrightEnoughAreSeen) {
    struct {
        uint8_t colour; // Master System colour: bits 0-1 red, 2-3 green, 4-5 blue
        bool seen;
    } const cases
        [] =
            {
                {0x3F, true},  {0x15, true},  {0x2A, true},  {0x03, true},
                {0x0C, true},  {0x30, true},  {0x00, false}, {0x01, false},
                {0x10, false}, {0x20, false}, {0x05, false}, // red and green at level 1: 31 + 31,
                                                             // just short of a third of white
            };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "colour 0x" << std::hex << int(c.colour));
        set_sms_colour(1, c.colour);
        paint(50, 0, 255, 1);
        aim(100, 50);
        scan_field();
        beam(50, 150);
        EXPECT_EQ(th_low(), c.seen);
    }
}

TEST_F(PhaserSensorTest, PortATHSetAsAnOutputIsNeitherDrivenNorLatched) {
    for (int line = 46; line <= 54; ++line)
        paint(line, 0, 255, DAC_WHITE);
    scan_field();
    port_out(PORT_IO_CONTROL, 0xFD); // port A TH an output, high
    beam(50, 150);
    EXPECT_EQ(port_in(PORT_PAD_B), 0x1F);
    EXPECT_EQ(port_in(PORT_H_COUNTER), h_counter_at(150));
    port_out(PORT_IO_CONTROL, 0xFF);
    EXPECT_EQ(port_in(PORT_PAD_B), 0x1F); // TH low: the light
    EXPECT_EQ(port_in(PORT_H_COUNTER), 66);
    emu_settings.lightgun = 0;
    EXPECT_EQ(port_in(PORT_H_COUNTER), h_counter_at(150));
}

// The whole scheduler: the VDP draws a white picture (colour 0 everywhere) over a host screen
// left black, and the sensor must see the line the beam draws in this frame.
TEST_F(PhaserSensorTest, TheSchedulerShowsTheSensorTheLineTheBeamDraws) {
    control(0x00, 0xC0); // colour RAM entry 0
    data(0x3F);
    control(0x04, 0x80); // mode 4
    control(0x40, 0x81); // display on
    struct {
        uint8_t method, frameskip, skip_count;
    } const cases[] = {{0, 1, 0}, {2, 1, 0}, {0, 2, 1}, {2, 2, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "method " << int(c.method) << ", frame skip count " << int(c.skip_count));
        emu_settings.lineintmode = c.method;
        emu_settings.frameskip = c.frameskip;
        for (int line = 0; line < PICTURE_LINES; ++line)
            paint(line, 0, 255, DAC_BLACK);
        vline = 0;
        frameskip_count = c.skip_count;
        gun_frame_end();
        while (beam_picture_line() != 50)
            line_handler();
        cycles_left = cycles_per_line - 150;
        EXPECT_TRUE(th_low());
        EXPECT_EQ(port_in(PORT_H_COUNTER), 66);
    }
}

TEST_F(PhaserSensorTest, TheMarkOverTheAimIsNotLight) {
    // A black picture: the scheduler draws the white row of the mark over line 50 but the sensor
    // looks at the line before it.
    control(0x04, 0x80);
    control(0x40, 0x81);
    emu_settings.frameskip = 1;
    frameskip_count = 0;
    vline = 0;
    while (beam_picture_line() != 50)
        line_handler();
    EXPECT_EQ(scr_line[50][100], DAC_WHITE + crosshair_phase);
    for (int t : {0, 100, 150, 200, 227}) {
        cycles_left = static_cast<int16_t>(cycles_per_line - t);
        EXPECT_FALSE(th_low()) << "T-state " << t;
    }
}

} // namespace
