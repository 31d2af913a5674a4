// The input code against the virtual PC's own devices: a stick on the game port played through
// detection, the centre measurement and the poll, and the mouse driver read as the light gun.
#include <gtest/gtest.h>

#include "core/machine.h"
#include "core/settings.h"
#include "host/front_end.h"
#include "host/pc.h"
#include "input/joystick.h"
#include "video/lightgun.h"
#include "video/ports.h"
#include "z80/z80.h"

namespace {

class InputOnPcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host_options opts;
        opts.headless = true;
        pc_init(opts);
        settings_defaults("corvale");
        allocate_machine_memory();
        machine_reset();
        gg_cart = 0;
        for (int i = 0; i < 3; ++i)
            joy_pressed[i] = 0;
        pause_armed = 0;
    }
    void TearDown() override {
        free_machine_memory();
        pc_shutdown();
    }
    static void start_sticks() {
        testing::internal::CaptureStdout();
        detect_joysticks();
        measure_centres();
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(InputOnPcTest, AStickOnTheGamePortPlaysPlayerOne) {
    pc_set_stick(0, true, 0, 0, 0);
    start_sticks();
    ASSERT_EQ(emu_settings.joysticks, 1);

    const struct {
        int x, y;
        uint8_t buttons;
        uint8_t dc;
    } frames[] = {
        {0, 0, 0, 0xFF},                     // at rest
        {2000, -3000, 0, 0xFF},              // a small wobble stays in the dead zone
        {-32768, 0, 0, 0xFB},                // full left
        {32767, 32767, 0, 0xF5},             // right and down
        {0, -32768, PC_STICK_BUTTON1, 0xEE}, // up, button 1
        {0, 0, PC_STICK_BUTTON1 | PC_STICK_BUTTON2, 0xCF},
        {0, 0, 0, 0xFF},
    };
    for (const auto &f : frames) {
        SCOPED_TRACE(testing::Message() << f.x << "," << f.y << " buttons " << int(f.buttons));
        pc_set_stick(0, true, f.x, f.y, f.buttons);
        poll_joysticks();
        EXPECT_EQ(port_dc, f.dc);
        EXPECT_EQ(port_dd, 0x1F);
    }
}

TEST_F(InputOnPcTest, TwoSticksFoundAndTheSecondPlaysPlayerTwo) {
    pc_set_stick(0, true, 0, 0, 0);
    pc_set_stick(1, true, 0, 0, 0);
    start_sticks();
    ASSERT_EQ(emu_settings.joysticks, 2);
    pc_set_stick(1, true, -32768, 32767, PC_STICK_BUTTON1);
    poll_joysticks();
    EXPECT_EQ(port_dc, 0x7F); // player 2 down
    EXPECT_EQ(port_dd, 0x1A); // player 2 left, button 1
}

TEST_F(InputOnPcTest, NoStickNoJoysticks) {
    start_sticks();
    EXPECT_EQ(emu_settings.joysticks, 0);
    poll_joysticks();
    EXPECT_EQ(port_dc, 0xFF);
}

TEST_F(InputOnPcTest, TheMouseDriverIsTheGun) {
    mouse_present = mouse_reset();
    ASSERT_NE(mouse_present, 0);
    pc_set_mouse(100, 50, 0);
    read_mouse();
    EXPECT_EQ(gun_x, 18);
    EXPECT_EQ(gun_y, 46);
    EXPECT_EQ(port_dc, 0xFF);
    pc_set_mouse(639, 0, 2); // right button
    read_mouse();
    EXPECT_EQ(gun_x, 255);
    EXPECT_EQ(gun_y, 0);
    EXPECT_EQ(port_dc, 0xEF);

    pc_set_mouse_present(false);
    EXPECT_EQ(mouse_reset(), 0);
    mouse_present = 0;
}

} // namespace
