// The window front end's inputs: SDL keys as PC set-1 codes, and joysticks (SDL's virtual
// joystick standing in for a real one) as the game port's sticks and buttons.
#include <gtest/gtest.h>

#include <SDL.h>

#include "frontend/front_ends.h"
#include "frontend/window.h"
#include "host/pc.h"

namespace {

TEST(HostWindowKeys, SdlKeysBecomeSet1CodesWithE0ForGreyKeys) {
    struct key_case {
        int sdl;
        uint8_t code;
        bool grey;
    };
    const key_case cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, false},  {SDL_SCANCODE_A, 0x1E, false},
        {SDL_SCANCODE_Z, 0x2C, false},       {SDL_SCANCODE_1, 0x02, false},
        {SDL_SCANCODE_0, 0x0B, false},       {SDL_SCANCODE_RETURN, 0x1C, false},
        {SDL_SCANCODE_F1, 0x3B, false},      {SDL_SCANCODE_F10, 0x44, false},
        {SDL_SCANCODE_F11, 0x57, false},     {SDL_SCANCODE_F12, 0x58, false},
        {SDL_SCANCODE_UP, 0x48, true},       {SDL_SCANCODE_KP_8, 0x48, false},
        {SDL_SCANCODE_LEFT, 0x4B, true},     {SDL_SCANCODE_DELETE, 0x53, true},
        {SDL_SCANCODE_KP_ENTER, 0x1C, true}, {SDL_SCANCODE_RCTRL, 0x1D, true},
        {SDL_SCANCODE_LSHIFT, 0x2A, false},  {SDL_SCANCODE_SPACE, 0x39, false},
    };
    for (const auto &c : cases) {
        uint8_t code = 0;
        bool grey = false;
        ASSERT_TRUE(sdl_scancode_to_set1(c.sdl, &code, &grey)) << c.sdl;
        EXPECT_EQ(code, c.code) << c.sdl;
        EXPECT_EQ(grey, c.grey) << c.sdl;
    }
    uint8_t code;
    bool grey;
    EXPECT_FALSE(sdl_scancode_to_set1(SDL_SCANCODE_MUTE, &code, &grey));
}

int axis_reads(int bit) {
    outb(PC_PORT_GAME, 0);
    int n = 0;
    while ((inb(PC_PORT_GAME) >> bit & 1) && n < 70000)
        ++n;
    return n;
}

class HostVirtualStick : public ::testing::Test {
  protected:
    void SetUp() override {
        host_options opts;
        opts.headless = true;
        pc_init(opts);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0)
            << SDL_GetError();
    }
    void TearDown() override {
        sdl_sticks_close();
        for (int i : attached)
            SDL_JoystickDetachVirtual(i);
        attached.clear();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        pc_shutdown();
    }
    SDL_Joystick *attach(int buttons) {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, buttons, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        attached.push_back(index);
        return SDL_JoystickOpen(index); // a handle for setting its state
    }
    void update() {
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
        sdl_sticks_refresh();
    }
    std::vector<int> attached;
};

TEST_F(HostVirtualStick, DeflectionAndButtonsReachTheGamePort) {
    SDL_Joystick *pad = attach(2);
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(sdl_sticks_open(), 1);
    update();
    int centre_x = axis_reads(0), centre_y = axis_reads(1);
    EXPECT_GT(centre_x, 20);
    EXPECT_NEAR(centre_y, centre_x, 2);
    EXPECT_EQ(inb(PC_PORT_GAME) & 0xF0, 0xF0);
    SDL_JoystickSetVirtualAxis(pad, 0, 32767);
    SDL_JoystickSetVirtualAxis(pad, 1, -32768);
    SDL_JoystickSetVirtualButton(pad, 0, 1);
    update();
    // Past the one-fifth dead zone both ways, and button 1 of stick A (bit 4) reads 0.
    EXPECT_GT(axis_reads(0), centre_x + centre_x / 5);
    EXPECT_LT(axis_reads(1), centre_y - centre_y / 5);
    EXPECT_EQ(inb(PC_PORT_GAME) & 0xF0, 0xE0);
    SDL_JoystickSetVirtualButton(pad, 0, 0);
    SDL_JoystickSetVirtualButton(pad, 1, 1);
    update();
    EXPECT_EQ(inb(PC_PORT_GAME) & 0xF0, 0xD0);
    SDL_JoystickClose(pad);
}

TEST_F(HostVirtualStick, OneFourButtonPadGivesButtonsThreeAndFourToStickB) {
    SDL_Joystick *pad = attach(4);
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(sdl_sticks_open(), 1);
    SDL_JoystickSetVirtualButton(pad, 3, 1);
    update();
    EXPECT_EQ(inb(PC_PORT_GAME) & 0xF0, 0x70); // button 4: bit 7
    SDL_JoystickSetVirtualButton(pad, 3, 0);
    SDL_JoystickSetVirtualButton(pad, 2, 1);
    update();
    EXPECT_EQ(inb(PC_PORT_GAME) & 0xF0, 0xB0); // button 3: bit 6
    // Stick B has no axes of its own.
    outb(PC_PORT_GAME, 0);
    int n = 0;
    while ((inb(PC_PORT_GAME) >> 2 & 1) && n < 5000)
        ++n;
    EXPECT_EQ(n, 5000);
    SDL_JoystickClose(pad);
}

TEST_F(HostVirtualStick, TwoDevicesAreSticksAAndB) {
    SDL_Joystick *a = attach(2);
    SDL_Joystick *b = attach(2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(sdl_sticks_open(), 2);
    SDL_JoystickSetVirtualAxis(b, 0, -32768);
    SDL_JoystickSetVirtualButton(b, 1, 1);
    update();
    int a_x = axis_reads(0), b_x = axis_reads(2);
    EXPECT_LT(b_x, a_x - a_x / 5);
    EXPECT_EQ(inb(PC_PORT_GAME) & 0xF0, 0x70); // stick B button 2: bit 7
    SDL_JoystickClose(a);
    SDL_JoystickClose(b);
}

} // namespace
