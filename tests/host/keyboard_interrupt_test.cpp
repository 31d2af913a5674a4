// Keys as the PC delivers them: set-1 bytes on vector 9 (0xE0 first for grey keys, break codes
// on release) at the program's safe points, the controller's end-of-interrupt, and the BIOS's
// own handler filling the key buffer when the program has none installed.
#include <gtest/gtest.h>

#include <vector>

#include "host/front_end.h"
#include "host/pc.h"

namespace {

std::vector<uint8_t> received;
bool send_eoi = true;

void recording_handler() {
    received.push_back(inb(PC_PORT_KBD_DATA));
    if (send_eoi) outb(PC_PORT_PIC_COMMAND, 0x20);
}

class HostKeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host_options opts;
        opts.headless = true;
        pc_init(opts);
        received.clear();
        send_eoi = true;
    }
    void TearDown() override { pc_shutdown(); }
    // One emulated frame: a few scan lines, then the frame end.
    void frame() {
        for (int i = 0; i < 4; ++i)
            host_scanline();
        host_frame_end();
    }
};

TEST_F(HostKeyboardTest, ScriptedKeysReachVectorNineAsMakeAndBreakCodes) {
    struct key_case {
        const char *script;
        std::vector<uint8_t> bytes;
    };
    const key_case cases[] = {
        {"0:a", {0x1E, 0x9E}},
        {"0:up", {0xE0, 0x48, 0xE0, 0xC8}},
        {"0:delete", {0xE0, 0x53, 0xE0, 0xD3}},
        {"0:f11", {0x57, 0xD7}},
        {"0:return", {0x1C, 0x9C}},
        {"0:Z", {0x2C, 0xAC}},
    };
    for (const auto &c : cases) {
        SetUp();
        interrupt_handler bios = get_vector(PC_VECTOR_KEYBOARD);
        cli();
        set_vector(PC_VECTOR_KEYBOARD, recording_handler);
        sti();
        std::string error;
        ASSERT_TRUE(pc_load_key_script(c.script, &error)) << error;
        for (int f = 0; f < 3; ++f)
            frame();
        EXPECT_EQ(received, c.bytes) << c.script;
        set_vector(PC_VECTOR_KEYBOARD, bios);
        TearDown();
    }
}

TEST_F(HostKeyboardTest, KeysComeAtTheirFramesAndWaitForSafePoints) {
    set_vector(PC_VECTOR_KEYBOARD, recording_handler);
    std::string error;
    ASSERT_TRUE(pc_load_key_script("2:space+, 4:space-, 5-7:x", &error)) << error;
    std::vector<std::vector<uint8_t>> per_frame;
    for (int f = 0; f < 9; ++f) {
        received.clear();
        frame();
        per_frame.push_back(received);
    }
    // Bytes queued at the end of frame N reach the handler at that frame end's safe point.
    EXPECT_TRUE(per_frame[0].empty());
    EXPECT_EQ(per_frame[1], std::vector<uint8_t>({0x39}));
    EXPECT_EQ(per_frame[3], std::vector<uint8_t>({0xB9}));
    EXPECT_EQ(per_frame[4], std::vector<uint8_t>({0x2D}));
    EXPECT_TRUE(per_frame[5].empty());
    EXPECT_EQ(per_frame[6], std::vector<uint8_t>({0xAD}));
    // With interrupts disabled nothing arrives until they are enabled again.
    received.clear();
    cli();
    pc_keyboard_byte(0x10);
    host_scanline();
    EXPECT_TRUE(received.empty());
    sti();
    EXPECT_EQ(received, std::vector<uint8_t>({0x10}));
}

TEST_F(HostKeyboardTest, WithoutEndOfInterruptTheControllerHoldsFurtherBytes) {
    set_vector(PC_VECTOR_KEYBOARD, recording_handler);
    send_eoi = false;
    pc_keyboard_byte(0x1E);
    pc_keyboard_byte(0x9E);
    host_scanline();
    host_scanline();
    EXPECT_EQ(received, std::vector<uint8_t>({0x1E}));
    send_eoi = true;
    outb(PC_PORT_PIC_COMMAND, 0x20);
    host_scanline();
    EXPECT_EQ(received, std::vector<uint8_t>({0x1E, 0x9E}));
}

TEST_F(HostKeyboardTest, BiosHandlerFillsTheKeyBufferWithAsciiAndScanCode) {
    struct bios_case {
        const char *script;
        uint16_t word;
    };
    const bios_case cases[] = {
        {"0:a", 0x1E61},      {"0:escape", 0x011B},
        {"0:return", 0x1C0D}, {"0:backspace", 0x0E08},
        {"0:up", 0x4800},     {"0:f1", 0x3B00},
        {"0:delete", 0x5300}, {"0:1", 0x0231},
        {"0:space", 0x3920},  {"0:leftshift+ 0:a 1:leftshift-", 0x1E41},
    };
    for (const auto &c : cases) {
        SetUp();
        EXPECT_FALSE(bios_key_available());
        std::string error;
        ASSERT_TRUE(pc_load_key_script(c.script, &error)) << error;
        EXPECT_TRUE(bios_key_available()) << c.script;
        EXPECT_EQ(bios_read_key(), c.word) << c.script;
        // The controller's latch still shows the make code of the key just read.
        EXPECT_EQ(inb(PC_PORT_KBD_DATA), c.word >> 8) << c.script;
        TearDown();
    }
}

TEST_F(HostKeyboardTest, ProgramHandlerTakesKeysAwayFromTheBiosAndGivesThemBack) {
    interrupt_handler bios = get_vector(PC_VECTOR_KEYBOARD);
    ASSERT_NE(bios, nullptr);
    set_vector(PC_VECTOR_KEYBOARD, recording_handler);
    pc_key(0x1E, false, false);
    pc_key(0x1E, false, true);
    EXPECT_FALSE(bios_key_available());
    EXPECT_EQ(received, std::vector<uint8_t>({0x1E, 0x9E}));
    set_vector(PC_VECTOR_KEYBOARD, bios);
    pc_key(0x30, false, false);
    pc_key(0x30, false, true);
    EXPECT_TRUE(bios_key_available());
    EXPECT_EQ(bios_read_key(), 0x3062);
    EXPECT_FALSE(bios_key_available());
}

TEST_F(HostKeyboardTest, HeadlessKeyWaitLetsScriptedTimePassAndEndsWhenNothingCanCome) {
    std::string error;
    ASSERT_TRUE(pc_load_key_script("100:escape 250:b", &error)) << error;
    EXPECT_EQ(bios_read_key(), 0x011B);
    EXPECT_EQ(pc_frame_count(), 100u);
    EXPECT_EQ(bios_read_key(), 0x3062);
    EXPECT_EQ(pc_frame_count(), 250u);
    EXPECT_FALSE(host_quit_requested());
    // Nothing more in the script: the wait answers Escape and the program is asked to end.
    EXPECT_EQ(bios_read_key(), 0x011B);
    EXPECT_TRUE(host_quit_requested());
}

TEST_F(HostKeyboardTest, KeyPollsInAScreenCountAsFramesAndReachTheLimit) {
    host_options opts;
    opts.headless = true;
    opts.frames = 5;
    pc_init(opts);
    std::string error;
    ASSERT_TRUE(pc_load_key_script("3:escape", &error)) << error;
    // Idle calls alone (a busy-wait offering safe points) let no time pass.
    for (int i = 0; i < 10000; ++i)
        host_idle();
    EXPECT_EQ(pc_frame_count(), 0u);
    int polls = 0;
    while (!bios_key_available() && polls < 100000) {
        host_idle();
        ++polls;
    }
    EXPECT_EQ(bios_read_key(), 0x011B);
    EXPECT_EQ(pc_frame_count(), 3u);
    // Polls between scan lines are the emulation running, not a screen waiting.
    for (int i = 0; i < 1000; ++i) {
        host_scanline();
        bios_key_available();
    }
    EXPECT_EQ(pc_frame_count(), 3u);
    while (!host_quit_requested() && polls < 100000) {
        bios_key_available();
        ++polls;
    }
    EXPECT_TRUE(host_quit_requested());
    EXPECT_EQ(pc_frame_count(), 5u);
}

TEST_F(HostKeyboardTest, ScriptedMouseMovesAndButtonsComeAtTheirFrames) {
    std::string error;
    ASSERT_TRUE(pc_load_key_script("1:mouse=160x100 2-4:mouseleft 3:mouseright+ 5:mouseright- "
                                   "5:mouse=319x199 6:mousemiddle 7:mouse=0x0",
                                   &error))
        << error;
    EXPECT_EQ(mouse_driver_reset(), 3);
    pc_set_mouse(100, 50, 0); // the pointer stays where it is until the script moves it
    struct {
        uint16_t x, y, buttons; // the driver's reading after f frames, f = 1, 2 ...
    } const expect[] = {
        {320, 100, 0}, {320, 100, 1}, {320, 100, 3}, {320, 100, 2},
        {638, 199, 0}, {638, 199, 4}, {0, 0, 0},
    };
    uint16_t x, y, buttons;
    mouse_driver_position(&x, &y, &buttons);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    int f = 1;
    for (const auto &e : expect) {
        frame();
        mouse_driver_position(&x, &y, &buttons);
        EXPECT_EQ(x, e.x) << "after frame " << f;
        EXPECT_EQ(y, e.y) << "after frame " << f;
        EXPECT_EQ(buttons, e.buttons) << "after frame " << f;
        ++f;
    }
}

TEST(HostKeyScript, BadScriptsAreRefusedWithAMessage) {
    const char *bad[] = {"a",          "x:a",        "3:nokey",         "5-2:a",
                         "3:",         "3:mouse=",   "3:mouse=320x10",  "3:mouse=10x200",
                         "3:mouse=10", "3:mouse=x5", "3-5:mouse=10x10", "3:mouse=10x10+",
                         "3:mouseup"};
    for (const char *s : bad) {
        std::string error;
        EXPECT_FALSE(pc_load_key_script(s, &error)) << s;
        EXPECT_FALSE(error.empty()) << s;
    }
    std::string error;
    EXPECT_TRUE(pc_load_key_script("1:,,2:.", &error)) << error;
}

} // namespace
