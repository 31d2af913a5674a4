// The menu text grid: the font's patterns, the name-table entries the drawing routines write,
// the key waits and the two editors.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/settings.h"
#include "host/pc.h"
#include "screens/screen_fixture.h"
#include "screens/text.h"
#include "video/vdp.h"

namespace {

using TextGrid = ScreenFixture;

TEST_F(TextGrid, FontBecomesNormalAndInversePatterns) {
    EXPECT_EQ(font_messages, "Filename:char.set\n");
    EXPECT_EQ(run_state, RUN_EMULATE);
    for (int g = 0; g < 96; ++g) {
        for (int r = 0; r < 8; ++r) {
            const uint8_t *normal = CSET + g * 32 + r * 4;
            const uint8_t *inverse = CSET + (96 + g) * 32 + r * 4;
            uint8_t glyph_row = static_cast<uint8_t>(32 + g); // the made-up font's byte
            ASSERT_EQ(normal[0], glyph_row);
            ASSERT_EQ(normal[1] | normal[2] | normal[3], 0);
            ASSERT_EQ(inverse[0], glyph_row);
            ASSERT_EQ(inverse[1], 0xFF);
            ASSERT_EQ(inverse[2] | inverse[3], 0);
        }
    }
    // Nothing beyond the 192 patterns: characters below 32 show a blank cell.
    for (int i = 192 * 32; i < CSET_NAME_TABLE; ++i)
        ASSERT_EQ(CSET[i], 0) << i;
}

TEST_F(TextGrid, ShortFontFileIsRefusedAndEndsTheProgram) {
    load_font_from(std::vector<uint8_t>(FONT_FILE_SIZE - 1, 0x55));
    EXPECT_EQ(run_state, RUN_QUIT);
    EXPECT_EQ(font_messages, "Filename:char.set\n\nFile char.set is shorter than 768 bytes\n");
}

TEST_F(TextGrid, CharactersBecomeNameTableEntries) {
    put_char(0, 0, TEXT_NORMAL, 'A');
    put_char(31, 23, TEXT_INVERSE, 'A');
    put_char(5, 2, TEXT_NORMAL, 10); // below 32: pattern 234, a blank
    const uint8_t *table = CSET + CSET_NAME_TABLE;
    EXPECT_EQ(table[0], 'A' - 32);
    EXPECT_EQ(table[1], 0);
    EXPECT_EQ(table[23 * 64 + 31 * 2], 'A' + 64);
    EXPECT_EQ(table[2 * 64 + 5 * 2], 234);
    // Every attribute but 121 is normal text.
    put_char(1, 0, 0x00, 'B');
    EXPECT_EQ(table[2], 'B' - 32);
}

TEST_F(TextGrid, PrintingWrapsToTheNextRowAndCountsAreHonoured) {
    menu_open();
    std::string text(32, 'x');
    text += 'Z';
    print_at(0, 5, TEXT_NORMAL, text.c_str());
    EXPECT_EQ(grid_row(5), std::string(32, 'x'));
    EXPECT_EQ(grid_row(6)[0], 'Z');
    EXPECT_EQ(grid_row(6)[1], ' ');

    print_n_at(3, 8, TEXT_NORMAL, "HELLO", 3);
    EXPECT_EQ(grid_row(8).substr(3, 3), "HEL");
    EXPECT_EQ(grid_row(8)[6], ' ');
    menu_close();
}

TEST_F(TextGrid, ClearRectFillsItsRangeAndAnEmptyRangeNothing) {
    menu_open();
    for (int row = 0; row < MENU_ROWS; ++row)
        print_at(0, static_cast<uint8_t>(row), TEXT_NORMAL, std::string(32, '#').c_str());
    clear_rect(4, 4, 4, 9, TEXT_NORMAL);
    clear_rect(2, 7, 10, 7, TEXT_NORMAL);
    for (int row = 0; row < MENU_ROWS; ++row)
        ASSERT_EQ(grid_row(row), std::string(32, '#'));
    clear_rect(2, 3, 30, 5, TEXT_NORMAL);
    EXPECT_EQ(grid_row(3), "##" + std::string(28, ' ') + "##");
    EXPECT_EQ(grid_row(4), "##" + std::string(28, ' ') + "##");
    EXPECT_EQ(grid_row(5), std::string(32, '#'));
    menu_close();
}

TEST_F(TextGrid, KeyWaitsAnswerScanCodesForControlAndExtendedKeys) {
    press(SCAN_ESCAPE);
    press(SCAN_ENTER);
    press(SCAN_BACKSPACE);
    press(SCAN_UP, true);
    press(0x1E); // a
    type("Q$");
    EXPECT_EQ(wait_key(), SCAN_ESCAPE);
    EXPECT_EQ(wait_key(), SCAN_ENTER);
    EXPECT_EQ(wait_key(), SCAN_BACKSPACE);
    EXPECT_EQ(wait_key(), SCAN_UP);
    EXPECT_EQ(wait_key(), 'a');
    EXPECT_EQ(wait_key(), 'Q');
    EXPECT_EQ(wait_key(), '$');
    press(0x1E);
    EXPECT_EQ(wait_scancode(), 0x1E);
    // No key will come any more: the wait answers Escape and the program is asked to end.
    EXPECT_EQ(wait_key(), SCAN_ESCAPE);
    EXPECT_TRUE(host_quit_requested());
}

TEST_F(TextGrid, LineInputKeepsItsLengthAndCancels) {
    struct edit_case {
        const char *what;
        std::function<void()> keys;
        uint8_t result;
        const char *text;
    };
    const edit_case cases[] = {
        {"four characters into three",
         [] {
             type("abcd");
             enter();
         },
         1, "abc"},
        {"backspace on an empty line",
         [] {
             press(SCAN_BACKSPACE);
             type("7");
             enter();
         },
         1, "7"},
        {"delete takes the last",
         [] {
             type("12");
             press(SCAN_DELETE, true);
             enter();
         },
         1, "1"},
        {"escape cancels",
         [] {
             type("12");
             escape();
         },
         0, "12"},
        {"enter at once", [] { enter(); }, 1, ""},
        {"capitals that share codes with keys", [] { type("SHG"); enter(); }, 1, "SHG"},
        {"arrows type nothing", [] { left(); type("k"); up(); enter(); }, 1, "k"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        menu_open();
        char buffer[8] = {};
        c.keys();
        EXPECT_EQ(line_input(10, 7, TEXT_NORMAL, 3, buffer), c.result);
        if (c.result) {
            EXPECT_STREQ(buffer, c.text);
        }
        EXPECT_EQ(grid_row(7).substr(10, 3), (std::string(c.text) + "   ").substr(0, 3));
        menu_close();
    }
}

TEST_F(TextGrid, LineInputCursorIsTheExchangedAttribute) {
    menu_open();
    char buffer[8] = {};
    type("ab");
    escape();
    line_input(3, 2, TEXT_NORMAL, 5, buffer);
    EXPECT_FALSE(inverse_at(4, 2));
    EXPECT_TRUE(inverse_at(5, 2)); // the cursor after "ab"
    EXPECT_FALSE(inverse_at(6, 2));
    menu_close();
}

TEST_F(TextGrid, TextWindowEditsWorkPathUpToItsBuffer) {
    std::snprintf(work_path, sizeof work_path, "%s", "0000-00");
    type("ff");
    press(SCAN_BACKSPACE);
    type("a1");
    enter();
    EXPECT_EQ(on_screen([] { return text_input_window(4, "Enter code"); }), 0);
    EXPECT_STREQ(work_path, "0000-00fa1");

    // A full buffer takes no more characters, but still edits.
    std::string full(199, 'k');
    std::snprintf(work_path, sizeof work_path, "%s", full.c_str());
    type("zz");
    escape();

    EXPECT_EQ(on_screen([] { return text_input_window(4, "Enter code"); }), 1);
    EXPECT_EQ(std::string(work_path), full);

    std::snprintf(work_path, sizeof work_path, "%s", "");
    press(SCAN_BACKSPACE);

    type("9");
    enter();
    EXPECT_EQ(on_screen([] { return text_input_window(2, "Enter code"); }), 0);
    EXPECT_STREQ(work_path, "9");
}

// Every capital letter is typed, Delete's and the arrows' codes included ('S', 'H', 'P'...);
// the arrows themselves type nothing.
TEST_F(TextGrid, TextWindowTakesEveryCapitalAndNoArrow) {
    std::snprintf(work_path, sizeof work_path, "%s", "/games/");
    type("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    up();
    down();
    left();
    right();
    press(0x47, true); // Home
    press(0x4F, true); // End
    enter();
    EXPECT_EQ(on_screen([] { return text_input_window(4, "Save Snap File"); }), 0);
    EXPECT_STREQ(work_path, "/games/ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST_F(TextGrid, TextWindowShowsTitleTextAndWrappedCursor) {
    std::string text(40, 'm');
    std::snprintf(work_path, sizeof work_path, "%s", text.c_str());
    escape();
    EXPECT_EQ(on_screen([] { return text_input_window(4, "Enter code"); }), 1);
    // The window has closed; its name table is still in CSET.
    EXPECT_EQ(grid_row(5).substr(1, 10), "Enter code");
    EXPECT_EQ(grid_row(7), std::string(32, 'm'));
    EXPECT_EQ(grid_row(8).substr(0, 9), "mmmmmmmm ");
    EXPECT_TRUE(inverse_at(8, 8)); // the cursor after the 40th character
    EXPECT_FALSE(inverse_at(7, 8));
}

// The screens change only what they put back: everything listed is as it was, the picture the
// game draws next included.
TEST_F(TextGrid, MenuCloseGivesBackTheDisplayState) {
    for (uint8_t approx : {0, 1}) {
        for (uint8_t gg : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "approx " << int(approx) << " gg " << int(gg));
            emu_settings.colourapprox = approx;
            gg_cart = gg;
            machine_reset();
            gg_mode = gg;
            build_scr_line();
            for (int i = 0; i < VPAL_SIZE; ++i)
                VPAL[i] = static_cast<uint8_t>(i * 7 + 1);
            for (int i = 0; i < 32; ++i)
                colour_map[i] = static_cast<uint8_t>(i + 9);
            vdp_reg[0] = 0x36;
            vdp_reg[1] = 0xE2;
            vdp_reg[4] = 0x03;
            hscroll = 17;
            vscroll = 200;
            display_on = 1;
            left_blank = 1;
            sat_y[0] = 0x44;
            uint8_t *table = name_table;
            uint8_t regs[VDP_REGISTERS];
            std::memcpy(regs, vdp_reg, sizeof regs);
            std::vector<uint8_t> vpal(VPAL, VPAL + VPAL_SIZE);
            std::vector<uint8_t> map(colour_map, colour_map + 32);

            menu_open();
            EXPECT_EQ(gg_mode, 0);
            EXPECT_EQ(sat_y[0], 0xD0);
            EXPECT_EQ(name_table, CSET + CSET_NAME_TABLE);
            menu_close();

            EXPECT_EQ(name_table, table);
            EXPECT_EQ(std::memcmp(vdp_reg, regs, sizeof regs), 0);
            EXPECT_EQ(hscroll, 17);
            EXPECT_EQ(vscroll, 200);
            EXPECT_EQ(display_on, 1);
            EXPECT_EQ(left_blank, 1);
            EXPECT_EQ(sat_y[0], 0x44);
            EXPECT_EQ(gg_mode, gg);
            EXPECT_EQ(std::vector<uint8_t>(VPAL, VPAL + VPAL_SIZE), vpal);
            EXPECT_EQ(std::vector<uint8_t>(colour_map, colour_map + 32), map);
        }
    }
    emu_settings.colourapprox = 0;
}

} // namespace
