// A Master System at rest on the headless PC, with the menu font built from a made-up font
// whose every glyph row is its own character code, for the tests of the menu screens. Keys are
// queued before a screen runs; once they are used up the headless key wait answers Escape.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <unistd.h>

#include "core/machine.h"
#include "core/settings.h"
#include "core/temp_dir.h"
#include "host/front_end.h"
#include "input/keyboard.h"
#include "screens/text.h"
#include "video/display.h"

class ScreenFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        host_options opts;
        opts.headless = true;
        pc_init(opts);
        settings_defaults("corvale");
        run_state = RUN_EMULATE;
        return_to_help = 0;
        allocate_machine_memory();
        gg_cart = 0;
        gg_mode = 0;
        machine_reset();
        display_init();
        load_font_from(made_up_font());
        // The screens unhook the program's keyboard handler first; leaving the BIOS's handler
        // in place from the start keeps queued keys away from the program's handler.
        kbd_hook();
        kbd_unhook();
    }
    void TearDown() override {
        kbd_unhook();
        display_shutdown();
        free_machine_memory();
        pc_shutdown();
        run_state = RUN_EMULATE;
        return_to_help = 0;
    }

    // Glyph g, row r holds the byte 32 + g: each glyph's rows name its character.
    static std::vector<uint8_t> made_up_font() {
        std::vector<uint8_t> font(FONT_FILE_SIZE);
        for (int i = 0; i < FONT_FILE_SIZE; ++i)
            font[i] = static_cast<uint8_t>(32 + i / 8);
        return font;
    }

    // Runs font_load in a folder holding only the given "char.set".
    void load_font_from(const std::vector<uint8_t> &bytes) {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        fonts.write(FONT_FILE_NAME, bytes);
        ASSERT_EQ(chdir(fonts.path("").c_str()), 0);
        testing::internal::CaptureStdout();
        font_load();
        font_messages = testing::internal::GetCapturedStdout();
        ASSERT_EQ(chdir(here), 0);
    }

    // Runs a screen on the keys queued so far. Leaving, the screen hooks the program's keyboard
    // handler again, as for the game; it is taken off at once so the next keys reach the BIOS.
    template <typename Screen> static auto on_screen(Screen screen) {
        if constexpr (std::is_void_v<decltype(screen())>) {
            screen();
            kbd_unhook();
        } else {
            auto result = screen();
            kbd_unhook();
            return result;
        }
    }

    // A key pressed and released: a grey key comes with its 0xE0 prefix.
    static void press(uint8_t scan, bool grey = false) {
        pc_key(scan, grey, false);
        pc_key(scan, grey, true);
    }
    static void press_shifted(uint8_t scan) {
        pc_key(SHIFT, false, false);
        press(scan);
        pc_key(SHIFT, false, true);
    }
    // Types characters of a US keyboard: lower-case letters, digits and a few signs.
    static void type(const std::string &text) {
        static const char plain[] = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
        static const uint8_t codes[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                        30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
                                        43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};
        static const char shifted_digits[] = "!@#$%^&*()";
        for (char c : text) {
            if (c == ' ') {
                press(0x39);
            } else if (const char *d = std::strchr(shifted_digits, c)) {
                press_shifted(codes[d - shifted_digits]);
            } else if (c >= 'A' && c <= 'Z') {
                press_shifted(codes[std::strchr(plain, c - 'A' + 'a') - plain]);
            } else {
                const char *p = std::strchr(plain, c);
                ASSERT_NE(p, nullptr) << c;
                press(codes[p - plain]);
            }
        }
    }
    static void escape() { press(SCAN_ESCAPE); }
    static void enter() { press(SCAN_ENTER); }
    static void up() { press(SCAN_UP, true); }
    static void down() { press(SCAN_DOWN, true); }
    static void left() { press(SCAN_LEFT, true); }
    static void right() { press(SCAN_RIGHT, true); }
    static void home_key() { press(SCAN_HOME, true); }
    static void end_key() { press(SCAN_END, true); }
    static void page_up() { press(SCAN_PAGE_UP, true); }
    static void page_down() { press(SCAN_PAGE_DOWN, true); }

    // One row of the menu grid read back as text: inverse characters too, '?' for a cell that
    // shows no character.
    static std::string grid_row(int row) {
        std::string text;
        const uint8_t *entry = CSET + CSET_NAME_TABLE + row * 64;
        for (int column = 0; column < MENU_COLUMNS; ++column) {
            uint8_t pattern = entry[column * 2];
            text += pattern < 96    ? static_cast<char>(pattern + 32)
                    : pattern < 192 ? static_cast<char>(pattern - 64)
                                    : '?';
        }
        return text;
    }
    // Whether the cell shows its character blue on white.
    static bool inverse_at(int column, int row) {
        uint8_t pattern = CSET[CSET_NAME_TABLE + row * 64 + column * 2];
        return pattern >= 96 && pattern < 192;
    }

    static constexpr uint8_t SHIFT = 0x2A;
    temp_dir fonts;
    std::string font_messages;
};
