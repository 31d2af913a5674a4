// Joystick rules: dead zones, which pad bits each axis and button press, the player-2 option,
// the four-button pads with the Gravis and button swaps, and the armed pause.
#include <gtest/gtest.h>

#include <string>

#include "core/machine.h"
#include "core/settings.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "support/input_ports.h"
#include "video/ports.h"
#include "z80/z80.h"

namespace {

// Joystick A (and B) centred at 100 polls: the dead zone is 80-120.
class JoystickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_defaults("corvale");
        allocate_machine_memory();
        machine_reset();
        gg_cart = 0;
        z80_state.nmi_pending = 0;
        emu_settings.joysticks = 1;
        for (int i = 0; i < 3; ++i)
            joy_pressed[i] = 0;
        pause_armed = 0;
        for (int a = 0; a < 4; ++a) {
            axis_low[a] = 80;
            axis_high[a] = 120;
            axis_count[a] = 100;
            button_up[a] = 1;
        }
    }
    void TearDown() override {
        gg_cart = 0;
        free_machine_memory();
    }
    // One frame's poll with the game port reading as set in axis_count and button_up.
    static void poll() {
        joystick_release();
        joystick_press();
    }
    // From rest, one axis deflected to the given count, with a poll on either side.
    static void deflect(int axis, uint16_t count) {
        rest();
        poll();
        axis_count[axis] = count;
        poll();
    }
    static void rest() {
        for (int a = 0; a < 4; ++a) {
            axis_count[a] = 100;
            button_up[a] = 1;
        }
    }
    // Holds the button of game-port bit 4-7.
    static void hold(int bit) { button_up[bit - 4] = 0; }
};

struct axis_case {
    const char *what;
    int axis;
    uint16_t count;
    uint8_t dc, dd;
};

TEST_F(JoystickTest, DeflectionBeyondTheDeadZonePressesADirection) {
    emu_settings.joysticks = 2;
    const axis_case cases[] = {
        {"A at rest", JOY_A_X, 100, 0xFF, 0x1F},
        {"A X at the low edge", JOY_A_X, 80, 0xFF, 0x1F},
        {"A X at the high edge", JOY_A_X, 120, 0xFF, 0x1F},
        {"A X left", JOY_A_X, 79, 0xFB, 0x1F},
        {"A X right", JOY_A_X, 121, 0xF7, 0x1F},
        {"A Y up", JOY_A_Y, 0, 0xFE, 0x1F},
        {"A Y down", JOY_A_Y, 500, 0xFD, 0x1F},
        {"B X left", JOY_B_X, 10, 0xFF, 0x1E},
        {"B X right", JOY_B_X, 200, 0xFF, 0x1D},
        {"B Y up", JOY_B_Y, 79, 0xBF, 0x1F},
        {"B Y down", JOY_B_Y, 121, 0x7F, 0x1F},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        deflect(c.axis, c.count);
        EXPECT_EQ(port_dc, c.dc);
        EXPECT_EQ(port_dd, c.dd);
        EXPECT_EQ(gg_port0, 0x80);
    }
}

TEST_F(JoystickTest, JoystickBIsIgnoredWithOneJoystick) {
    axis_count[JOY_B_X] = 0;
    axis_count[JOY_B_Y] = 0;
    poll();
    EXPECT_EQ(port_dc, 0xFF);
    EXPECT_EQ(port_dd, 0x1F);
}

TEST_F(JoystickTest, TheNextPollReleasesWhatTheLastPressed) {
    axis_count[JOY_A_X] = 10;
    hold(4);
    poll();
    EXPECT_EQ(port_dc, 0xEB);
    rest();
    poll();
    EXPECT_EQ(port_dc, 0xFF);
}

TEST_F(JoystickTest, KeysHeldOnTheKeyboardStayUnlessTheJoystickPressedThemToo) {
    kbd_key_byte(72);        // cursor up: port_dc bit 0
    kbd_key_byte(17);        // w: port_dd bit 0
    axis_count[JOY_A_Y] = 0; // the joystick presses up too
    poll();
    EXPECT_EQ(port_dc, 0xFE);
    rest();
    poll();
    // Up was also the joystick's, so its release lets it go until the keyboard repeats it.
    EXPECT_EQ(port_dc, 0xFF);
    EXPECT_EQ(port_dd, 0x1E);
    kbd_key_byte(72);
    EXPECT_EQ(port_dc, 0xFE);
    poll();
    EXPECT_EQ(port_dc, 0xFE);
}

TEST_F(JoystickTest, NothingHappensWithoutJoysticks) {
    emu_settings.joysticks = 0;
    axis_count[JOY_A_X] = 0;
    hold(4);
    poll_joysticks();
    EXPECT_EQ(port_dc, 0xFF);
    EXPECT_EQ(joy_pressed[0], 0);
}

struct button_case {
    const char *what;
    uint8_t gg, p2joy, fourbuttonpad, buttonswap;
    int held; // game-port bit 4-7
    uint8_t dc, dd, gg0;
};

// Which pad bit each game-port button presses. The Gravis pad swaps the flags of bits 5 and 6
// before the button swap exchanges 4 with 5 and 6 with 7, so with both a held bit 6 ends as
// button 1 (had the swaps run the other way round it would end as a pause).
const button_case button_cases[] = {
    {"SMS bit 4", 0, 0, 0, 0, 4, 0xEF, 0x1F, 0x80},
    {"SMS bit 5", 0, 0, 0, 0, 5, 0xDF, 0x1F, 0x80},
    {"SMS bit 6 is player 2 button 1", 0, 0, 0, 0, 6, 0xFF, 0x1B, 0x80},
    {"SMS bit 7 is player 2 button 2", 0, 0, 0, 0, 7, 0xFF, 0x17, 0x80},
    {"GG bit 6 is Start", 1, 0, 0, 0, 6, 0xFF, 0x1F, 0x00},
    {"GG bit 7 is Start", 1, 0, 0, 0, 7, 0xFF, 0x1F, 0x00},
    {"GG four-button bit 7 is Start", 1, 0, 2, 0, 7, 0xFF, 0x1F, 0x00},
    {"swap: bit 4 is button 2", 0, 0, 0, 1, 4, 0xDF, 0x1F, 0x80},
    {"swap: bit 5 is button 1", 0, 0, 0, 1, 5, 0xEF, 0x1F, 0x80},
    {"swap: bit 6 is player 2 button 2", 0, 0, 0, 1, 6, 0xFF, 0x17, 0x80},
    {"Gravis: bit 5 is Start", 1, 0, 1, 0, 5, 0xFF, 0x1F, 0x00},
    {"Gravis: bit 6 is button 2", 1, 0, 1, 0, 6, 0xDF, 0x1F, 0x80},
    {"Gravis then swap: bit 4 is button 2", 1, 0, 1, 1, 4, 0xDF, 0x1F, 0x80},
    {"Gravis then swap: bit 6 is button 1", 1, 0, 1, 1, 6, 0xEF, 0x1F, 0x80},
    {"Gravis then swap: bit 5 is Start", 1, 0, 1, 1, 5, 0xFF, 0x1F, 0x00},
    {"p2joy: bit 4 is player 2 button 1", 0, 1, 0, 0, 4, 0xFF, 0x1B, 0x80},
    {"p2joy: bit 5 is player 2 button 2", 0, 1, 0, 0, 5, 0xFF, 0x17, 0x80},
    {"p2joy: bit 6 without four buttons does nothing", 0, 1, 0, 0, 6, 0xFF, 0x1F, 0x80},
    {"p2joy on GG: still player 1", 1, 1, 0, 0, 4, 0xEF, 0x1F, 0x80},
};

TEST_F(JoystickTest, ButtonsPressTheirPadBits) {
    for (const auto &c : button_cases) {
        SCOPED_TRACE(c.what);
        gg_cart = c.gg;
        emu_settings.p2joy = c.p2joy;
        emu_settings.fourbuttonpad = c.fourbuttonpad;
        emu_settings.buttonswap = c.buttonswap;
        rest();
        poll();
        hold(c.held);
        poll();
        EXPECT_EQ(port_dc, c.dc);
        EXPECT_EQ(port_dd, c.dd);
        EXPECT_EQ(gg_port0, c.gg0);
        EXPECT_EQ(z80_state.nmi_pending, 0);
        rest();
        poll();
        EXPECT_EQ(port_dc, 0xFF);
        EXPECT_EQ(port_dd, 0x1F);
        EXPECT_EQ(gg_port0, 0x80);
    }
}

TEST_F(JoystickTest, GravisThenSwapSendsThePauseFromBit5OnMasterSystem) {
    emu_settings.fourbuttonpad = 1;
    emu_settings.buttonswap = 1;
    poll();  // both released: armed
    hold(5); // Gravis: flag 6; swap: flag 7
    poll();
    EXPECT_EQ(z80_state.nmi_pending, 1);
    EXPECT_EQ(port_dc, 0xFF);
    EXPECT_EQ(port_dd, 0x1F);
}

TEST_F(JoystickTest, P2joyPutsJoystickAOnPlayer2) {
    emu_settings.p2joy = 1;
    const axis_case cases[] = {
        {"left", JOY_A_X, 10, 0xFF, 0x1E},
        {"right", JOY_A_X, 200, 0xFF, 0x1D},
        {"up", JOY_A_Y, 10, 0xBF, 0x1F},
        {"down", JOY_A_Y, 200, 0x7F, 0x1F},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        deflect(c.axis, c.count);
        EXPECT_EQ(port_dc, c.dc);
        EXPECT_EQ(port_dd, c.dd);
    }
    // On a Game Gear cartridge the option does not apply.
    gg_cart = 1;
    deflect(JOY_A_X, 10);
    EXPECT_EQ(port_dc, 0xFB);
    EXPECT_EQ(port_dd, 0x1F);
}

TEST_F(JoystickTest, FourButtonPadPausesOncePerPressAfterBothReleased) {
    for (uint8_t p2 : {0, 1}) {
        SCOPED_TRACE(p2 ? "player 2" : "player 1");
        emu_settings.fourbuttonpad = 2;
        emu_settings.p2joy = p2;
        pause_armed = 0;
        z80_state.nmi_pending = 0;

        hold(6); // held from the start: not armed yet
        poll();
        EXPECT_EQ(z80_state.nmi_pending, 0);
        rest();
        poll();
        EXPECT_EQ(pause_armed, 1);
        EXPECT_EQ(z80_state.nmi_pending, 0);

        hold(6);
        poll();
        EXPECT_EQ(z80_state.nmi_pending, 1);
        EXPECT_EQ(pause_armed, 0);
        z80_state.nmi_pending = 0; // taken by the line handler
        poll();                    // still held
        EXPECT_EQ(z80_state.nmi_pending, 0);
        hold(7); // button 4 as well, button 3 still held: not re-armed
        poll();
        EXPECT_EQ(z80_state.nmi_pending, 0);
        button_up[2] = 1; // button 3 up, button 4 still held
        poll();
        EXPECT_EQ(z80_state.nmi_pending, 0);

        rest();
        poll();
        hold(7);
        poll();
        EXPECT_EQ(z80_state.nmi_pending, 1);
        // The pause is no pad bit.
        EXPECT_EQ(port_dc, 0xFF);
        EXPECT_EQ(port_dd, 0x1F);
        EXPECT_EQ(gg_port0, 0x80);
        rest();
        poll();
    }
}

// The same rules through the game port itself: detection, the timing of the axes and the poll.
class GamePortTest : public JoystickTest {
  protected:
    void SetUp() override {
        JoystickTest::SetUp();
        input_ports_install();
    }
    void TearDown() override {
        input_ports_remove();
        JoystickTest::TearDown();
    }
    static void sticks(int ax, int ay, int bx, int by) {
        input_ports.axis_reads[0] = ax;
        input_ports.axis_reads[1] = ay;
        input_ports.axis_reads[2] = bx;
        input_ports.axis_reads[3] = by;
    }
    static std::string detect() {
        testing::internal::CaptureStdout();
        detect_joysticks();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(GamePortTest, DetectionCountsTheSticksThatAnswer) {
    sticks(-1, -1, -1, -1); // nothing connected
    EXPECT_EQ(detect(), "");
    EXPECT_EQ(emu_settings.joysticks, 0);

    sticks(100, 100, -1, -1);
    EXPECT_EQ(detect(), "Joystick A : Yes 65435\n");
    EXPECT_EQ(emu_settings.joysticks, 1);

    sticks(0, 100, 2000, 100); // A X drops at the first read
    EXPECT_EQ(detect(), "Joystick A : Yes 65535\nJoystick B : Yes 63535\n");
    EXPECT_EQ(emu_settings.joysticks, 2);

    sticks(-1, -1, 100, 100); // B is only looked for when A answered
    EXPECT_EQ(detect(), "");
    EXPECT_EQ(emu_settings.joysticks, 0);
}

TEST_F(GamePortTest, ReadingTimesTheAxesInUseAndTakesTheButtons) {
    emu_settings.joysticks = 1;
    sticks(120, 45, -1, -1);
    input_ports.buttons = 0xA0; // bits 4 and 6 held
    read_game_port();
    EXPECT_EQ(input_ports.game_port_writes, 1);
    EXPECT_EQ(axis_count[JOY_A_X], 120);
    EXPECT_EQ(axis_count[JOY_A_Y], 45);
    EXPECT_EQ(button_up[0], 0);
    EXPECT_EQ(button_up[1], 1);
    EXPECT_EQ(button_up[2], 0);
    EXPECT_EQ(button_up[3], 1);

    emu_settings.joysticks = 2;
    sticks(120, 45, 300, 7);
    read_game_port();
    EXPECT_EQ(axis_count[JOY_A_X], 120);
    EXPECT_EQ(axis_count[JOY_A_Y], 45);
    EXPECT_EQ(axis_count[JOY_B_X], 300);
    EXPECT_EQ(axis_count[JOY_B_Y], 7);
}

TEST_F(GamePortTest, AnAxisThatNeverDropsEndsTheTimingAtItsLimit) {
    emu_settings.joysticks = 1;
    sticks(100, -1, -1, -1); // joystick A without its Y potentiometer
    read_game_port();
    EXPECT_EQ(axis_count[JOY_A_X], 100);
    EXPECT_EQ(axis_count[JOY_A_Y], GAME_PORT_MAX_POLLS);
}

TEST_F(GamePortTest, WithoutJoysticksTheGamePortIsLeftAlone) {
    emu_settings.joysticks = 0;
    sticks(100, 100, 100, 100);
    read_game_port();
    poll_joysticks();
    EXPECT_EQ(input_ports.game_port_writes, 0);
}

TEST_F(GamePortTest, CentresGiveADeadZoneOfOneFifth) {
    emu_settings.joysticks = 2;
    sticks(100, 52, 250, 4);
    testing::internal::CaptureStdout();
    measure_centres();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "disp_x_A=20 disp_x_B=50\ndisp_y_A=10 disp_y_B=0\n");
    EXPECT_EQ(axis_low[JOY_A_X], 80);
    EXPECT_EQ(axis_high[JOY_A_X], 120);
    EXPECT_EQ(axis_low[JOY_A_Y], 42);
    EXPECT_EQ(axis_high[JOY_A_Y], 62);
    EXPECT_EQ(axis_low[JOY_B_Y], 4);
    EXPECT_EQ(axis_high[JOY_B_Y], 4);
}

TEST_F(GamePortTest, PollFollowsTheStickFrameByFrame) {
    emu_settings.joysticks = 1;
    sticks(100, 100, -1, -1);
    testing::internal::CaptureStdout();
    measure_centres();
    testing::internal::GetCapturedStdout();

    poll_joysticks(); // at rest
    EXPECT_EQ(port_dc, 0xFF);
    sticks(79, 100, -1, -1); // more than a fifth to the left
    poll_joysticks();
    EXPECT_EQ(port_dc, 0xFB);
    sticks(100, 130, -1, -1);   // back in the middle, pulled down
    input_ports.buttons = 0xE0; // button 1 held
    poll_joysticks();
    EXPECT_EQ(port_dc, 0xED);
    sticks(100, 100, -1, -1);
    input_ports.buttons = 0xF0;
    poll_joysticks();
    EXPECT_EQ(port_dc, 0xFF);
}

} // namespace
