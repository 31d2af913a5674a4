// The keyboard handler: make and break codes against the key map, pause, reset, function keys.
#include <gtest/gtest.h>

#include "core/machine.h"
#include "core/settings.h"
#include "host/pc.h"
#include "input/keyboard.h"
#include "support/input_ports.h"
#include "video/ports.h"
#include "z80/z80.h"

namespace {

class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_defaults("corvale");
        allocate_machine_memory();
        machine_reset();
        gg_cart = 0;
        run_state = RUN_EMULATE;
        z80_state.nmi_pending = 0;
    }
    void TearDown() override {
        gg_cart = 0;
        run_state = RUN_EMULATE;
        free_machine_memory();
    }
    static void make(uint8_t key) { kbd_key_byte(key); }
    static void brk(uint8_t key) { kbd_key_byte(key | KBD_BREAK); }
};

struct pad_key_case {
    const char *setting;
    uint8_t code; // its default scan code
    uint8_t dc, dd;
};

// Default key map: each key clears exactly its own bit while held.
const pad_key_case pad_keys[] = {
    {"player1up (cursor up)", 72, 0xFE, 0x1F},
    {"player1down (cursor down)", 80, 0xFD, 0x1F},
    {"player1left (cursor left)", 75, 0xFB, 0x1F},
    {"player1right (cursor right)", 77, 0xF7, 0x1F},
    {"player1button1 (alt)", 56, 0xEF, 0x1F},
    {"player1button2 (ctrl)", 29, 0xDF, 0x1F},
    {"player2up (1)", 2, 0xBF, 0x1F},
    {"player2down (q)", 16, 0x7F, 0x1F},
    {"player2left (w)", 17, 0xFF, 0x1E},
    {"player2right (e)", 18, 0xFF, 0x1D},
    {"player2button1 (2)", 3, 0xFF, 0x1B},
    {"player2button2 (3)", 4, 0xFF, 0x17},
    {"reset (escape)", 1, 0xFF, 0x0F},
};

TEST_F(KeyboardTest, EachPadKeyClearsItsBitWhileHeld) {
    for (const auto &c : pad_keys) {
        SCOPED_TRACE(c.setting);
        make(c.code);
        EXPECT_EQ(port_dc, c.dc);
        EXPECT_EQ(port_dd, c.dd);
        make(c.code); // the keyboard's repeat changes nothing more
        EXPECT_EQ(port_dc, c.dc);
        EXPECT_EQ(port_dd, c.dd);
        brk(c.code);
        EXPECT_EQ(port_dc, 0xFF);
        EXPECT_EQ(port_dd, 0x1F);
        EXPECT_EQ(gg_port0, 0x80);
        EXPECT_EQ(z80_state.nmi_pending, 0);
        EXPECT_EQ(run_state, RUN_EMULATE);
    }
}

TEST_F(KeyboardTest, KeysHeldTogetherReleaseIndependently) {
    make(72); // up
    make(75); // left
    make(56); // button 1
    make(17); // player 2 left
    EXPECT_EQ(port_dc, 0xFF & ~0x01 & ~0x04 & ~0x10);
    EXPECT_EQ(port_dd, 0x1E);
    brk(75);
    EXPECT_EQ(port_dc, 0xFF & ~0x01 & ~0x10);
    brk(72);
    brk(56);
    brk(17);
    EXPECT_EQ(port_dc, 0xFF);
    EXPECT_EQ(port_dd, 0x1F);
}

TEST_F(KeyboardTest, ConfiguredKeysReplaceTheDefaults) {
    emu_settings.key_player1up = 17; // w, taken from player 2 left
    emu_settings.key_player2left = 30;
    make(72); // the old up key now does nothing
    EXPECT_EQ(port_dc, 0xFF);
    make(17);
    EXPECT_EQ(port_dc, 0xFE);
    EXPECT_EQ(port_dd, 0x1F);
    make(30);
    EXPECT_EQ(port_dd, 0x1E);
}

TEST_F(KeyboardTest, PauseOnMasterSystemRaisesNmiAtEveryMakeCode) {
    make(57);
    EXPECT_EQ(z80_state.nmi_pending, 1);
    z80_state.nmi_pending = 0; // taken by the line handler
    make(57);                  // held: the keyboard repeats the make code
    EXPECT_EQ(z80_state.nmi_pending, 1);
    z80_state.nmi_pending = 0;
    brk(57); // the release does nothing
    EXPECT_EQ(z80_state.nmi_pending, 0);
    EXPECT_EQ(gg_port0, 0x80);
    EXPECT_EQ(port_dc, 0xFF);
    EXPECT_EQ(port_dd, 0x1F);
}

TEST_F(KeyboardTest, PauseOnGameGearHoldsStartUntilRelease) {
    gg_cart = 1;
    make(57);
    EXPECT_EQ(gg_port0, 0x00);
    make(57);
    EXPECT_EQ(gg_port0, 0x00);
    EXPECT_EQ(z80_state.nmi_pending, 0);
    brk(57);
    EXPECT_EQ(gg_port0, 0x80);
    EXPECT_EQ(z80_state.nmi_pending, 0);
}

TEST_F(KeyboardTest, FunctionKeysRequestTheirScreens) {
    struct {
        uint8_t code;
        uint8_t state;
    } const cases[] = {
        {59, RUN_HELP},
        {60, RUN_SAVE_SCREEN},
        {61, RUN_CHEATS},
        {62, RUN_JOYSTICK_OPTIONS},
        {63, RUN_LOAD_CART},
        {64, RUN_SAVE_SNAP},
        {65, RUN_LOAD_SNAP},
        {66, RUN_OPTIONS},
        {68, 15},
        {87, RUN_SOUND_OPTIONS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        run_state = RUN_EMULATE;
        brk(c.code); // releases ask for nothing
        EXPECT_EQ(run_state, RUN_EMULATE);
        make(c.code);
        EXPECT_EQ(run_state, c.state);
        EXPECT_EQ(emu_settings.top_line, 304);
        EXPECT_EQ(port_dc, 0xFF);
        EXPECT_EQ(port_dd, 0x1F);
    }
}

TEST_F(KeyboardTest, F9MovesTheTopLineAndF12DoesNothing) {
    make(67);
    EXPECT_EQ(emu_settings.top_line, 305);
    make(67); // every repeat counts
    EXPECT_EQ(emu_settings.top_line, 306);
    brk(67);
    EXPECT_EQ(emu_settings.top_line, 306);
    EXPECT_EQ(run_state, RUN_EMULATE);
    emu_settings.top_line = 0xFFFF; // sixteen bits wrap
    make(67);
    EXPECT_EQ(emu_settings.top_line, 0);

    make(88);
    brk(88);
    EXPECT_EQ(run_state, RUN_EMULATE);
    EXPECT_EQ(emu_settings.top_line, 0);
    EXPECT_EQ(port_dc, 0xFF);
    EXPECT_EQ(port_dd, 0x1F);
}

TEST_F(KeyboardTest, GreyCursorKeysActLikeTheKeypadArrows) {
    // Grey up pressed, grey left pressed, grey up released, grey left released.
    const uint8_t bytes[] = {0xE0, 0x48, 0xE0, 0x4B, 0xE0, 0xC8};
    for (uint8_t b : bytes)
        kbd_key_byte(b);
    EXPECT_EQ(port_dc, 0xFB); // left still held
    kbd_key_byte(0xE0);
    kbd_key_byte(0xCB);
    EXPECT_EQ(port_dc, 0xFF);

    // The prefix alone changes nothing.
    make(56);
    kbd_key_byte(0xE0);
    EXPECT_EQ(port_dc, 0xEF);
    EXPECT_EQ(port_dd, 0x1F);
    EXPECT_EQ(gg_port0, 0x80);
    EXPECT_EQ(z80_state.nmi_pending, 0);
    EXPECT_EQ(run_state, RUN_EMULATE);
    EXPECT_EQ(emu_settings.top_line, 304);
}

TEST_F(KeyboardTest, KeyOnTwoSettingsChangesBothBits) {
    emu_settings.key_player1button1 = 30;
    emu_settings.key_player2button2 = 30;
    make(30);
    EXPECT_EQ(port_dc, 0xEF);
    EXPECT_EQ(port_dd, 0x17);
    brk(30);
    EXPECT_EQ(port_dc, 0xFF);
    EXPECT_EQ(port_dd, 0x1F);

    // Pause and reset on one key: NMI and the reset bit together.
    emu_settings.key_pause = 1;
    make(1);
    EXPECT_EQ(z80_state.nmi_pending, 1);
    EXPECT_EQ(port_dd, 0x0F);
    brk(1);
    EXPECT_EQ(port_dd, 0x1F);
}

TEST_F(KeyboardTest, FunctionKeyThatIsAlsoAPadKeyDoesBoth) {
    emu_settings.key_player1up = KEY_F1;
    make(KEY_F1);
    EXPECT_EQ(run_state, RUN_HELP);
    EXPECT_EQ(port_dc, 0xFE);
    run_state = RUN_EMULATE;
    brk(KEY_F1);
    EXPECT_EQ(port_dc, 0xFF);
    EXPECT_EQ(run_state, RUN_EMULATE);

    emu_settings.key_pause = KEY_F9;
    make(KEY_F9);
    EXPECT_EQ(emu_settings.top_line, 305);
    EXPECT_EQ(z80_state.nmi_pending, 1);
}

TEST_F(KeyboardTest, GameReadsTheKeysAtThePadPorts) {
    EXPECT_EQ(port_in(0xDC), 0xFF); // nothing held after the machine reset
    EXPECT_EQ(port_in(0xDD) & 0x1F, 0x1F);
    make(75); // player 1 left
    make(4);  // player 2 button 2
    EXPECT_EQ(port_in(0xDC), 0xFB);
    EXPECT_EQ(port_in(0xC0), 0xFB);
    EXPECT_EQ(port_in(0xDD) & 0x1F, 0x17);
    gg_cart = 1;
    EXPECT_EQ(port_in(0x00) & 0x80, 0x80);
    make(57);
    EXPECT_EQ(port_in(0x00) & 0x80, 0x00);
    brk(57);
    EXPECT_EQ(port_in(0x00) & 0x80, 0x80);
}

void previous_keyboard_handler() {}

TEST_F(KeyboardTest, HookInstallsTheHandlerAndUnhookPutsBackThePrevious) {
    interrupt_handler before = get_vector(PC_VECTOR_KEYBOARD);
    set_vector(PC_VECTOR_KEYBOARD, previous_keyboard_handler);
    kbd_hook();
    EXPECT_EQ(get_vector(PC_VECTOR_KEYBOARD), kbd_interrupt);
    kbd_unhook();
    EXPECT_EQ(get_vector(PC_VECTOR_KEYBOARD), previous_keyboard_handler);
    // A screen opens and closes: the pair again gives the same result.
    kbd_hook();
    kbd_unhook();
    EXPECT_EQ(get_vector(PC_VECTOR_KEYBOARD), previous_keyboard_handler);
    set_vector(PC_VECTOR_KEYBOARD, before);
}

TEST_F(KeyboardTest, InstalledHandlerReadsTheControllerAndAcknowledges) {
    input_ports_install();
    interrupt_handler before = get_vector(PC_VECTOR_KEYBOARD);
    kbd_hook();
    interrupt_handler handler = get_vector(PC_VECTOR_KEYBOARD);
    const struct {
        uint8_t byte;
        uint8_t dc;
        uint8_t state;
    } sequence[] = {
        {0x4D, 0xF7, RUN_EMULATE}, // right pressed
        {0x1D, 0xD7, RUN_EMULATE}, // ctrl: button 2
        {0xCD, 0xDF, RUN_EMULATE}, // right released
        {0x42, 0xDF, RUN_OPTIONS}, // F8
        {0x9D, 0xFF, RUN_OPTIONS}, // ctrl released
    };
    int n = 0;
    for (const auto &step : sequence) {
        input_ports.key_byte = step.byte;
        handler();
        ++n;
        EXPECT_EQ(port_dc, step.dc);
        EXPECT_EQ(run_state, step.state);
        EXPECT_EQ(input_ports.eoi_count, n); // every byte is acknowledged
    }
    kbd_unhook();
    EXPECT_EQ(get_vector(PC_VECTOR_KEYBOARD), before);
    input_ports_remove();
}

} // namespace
