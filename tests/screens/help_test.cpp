// The help screen and the quit prompt: the text where it belongs, the cursor, the setting rows,
// the value entry, the rows that open other screens, and the number formats.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/report.h"
#include "core/settings.h"
#include "core/speed.h"
#include "host/pc.h"
#include "screens/help.h"
#include "screens/screen_fixture.h"

namespace {

TEST(NumberFormats, BytesWithoutLeadingZerosWordsInFiveDigits) {
    struct format_case {
        uint16_t value;
        const char *byte_text; // nullptr: not a byte
        const char *word_text;
    };
    const format_case cases[] = {
        {0, "0", "00000"},     {7, "7", "00007"},         {10, "10", "00010"},
        {105, "105", "00105"}, {200, "200", "00200"},     {255, "255", "00255"},
        {100, "100", "00100"}, {65535, nullptr, "65535"}, {1234, nullptr, "01234"},
    };
    for (const auto &c : cases) {
        char text[8];
        if (c.byte_text) {
            format_byte(static_cast<uint8_t>(c.value), text);
            EXPECT_STREQ(text, c.byte_text) << c.value;
        }
        format_word(c.value, text);
        EXPECT_STREQ(text, c.word_text) << c.value;
    }
}

TEST(NumberFormats, TypedNumbersInHexOrSignedDecimal) {
    struct number_case {
        const char *typed;
        uint32_t value;
    };
    const number_case cases[] = {
        {"$1A", 26}, {"#ff", 255},        {"12x", 12}, {"abc", 0}, {"  42", 42},
        {"+7", 7},   {"-1", 0xFFFFFFFFu}, {"$", 0},    {"#zz", 0}, {"$fffff", 0xFFFFF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read_entered_number(c.typed), c.value) << c.typed;
}

class HelpScreen : public ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        help_cursor = 0;
        base_cost = 100;
        for (auto &kind : draw_cost)
            for (auto &cost : kind)
                cost = 100;
    }
    // Opens the help screen on the queued keys; what it leaves is in run_state.
    void open() { on_screen(help_screen); }
    // Moves the cursor from 0 to the given row with Down.
    static void down_to(int index) {
        for (int i = 0; i < index; ++i)
            down();
    }
};

TEST_F(HelpScreen, EveryRowAtItsPlace) {
    emu_settings.frameskip = 3;
    emu_settings.slowdown = 396;
    emu_settings.speed = 1234;
    emu_settings.keepspeed = 1;
    escape();
    open();
    struct row_case {
        int row, column;
        std::string text;
    };
    const row_case rows[] = {
        {1, 10, "HELP SCREEN"},
        {3, 5, "F1 : This screen."},
        {4, 5, "F2 : Screen Dump (PCX)."},
        {5, 5, "F3 : Pro Action Replay."},
        {6, 5, "F4 : Joystick Options."},
        {7, 5, "F5 : Load New Cart."},
        {8, 5, "F6 : Save Snap File."},
        {9, 5, "F7 : Load Snap File."},
        {10, 5, "F8 : Emulation Options."},
        {11, 5, "F10: Quit."},
        {12, 5, "F11: Sound Option."},
        {13, 5, "F12:"},
        {13, 10, "N/A."},
        {15, 5, "Alter Screen Skip 1/3"},
        {16, 5, "Alter Slow Down  00396"},
        {17, 5, "GG Screen Size : Small"},
        {18, 5, "Keep close to 234% : Yes"}, // the last three digits of 1234
        {19, 5, "Percent Speed : "},
        {21, 5, "PRESS ESCAPE TO RETURN."},
        {23, 0, corvale_banner},
    };
    for (const auto &r : rows)
        EXPECT_EQ(grid_row(r.row).substr(r.column, r.text.size()), r.text) << "row " << r.row;
    EXPECT_EQ(grid_row(14), std::string(32, ' '));
    EXPECT_EQ(grid_row(19)[26], '%');
    EXPECT_EQ(grid_row(3)[4], '>');
    EXPECT_TRUE(inverse_at(4, 3));
    // The percentage: 40000 / (base 100 + slow-down 396 + drawing 100 / skip 3) = 75.
    EXPECT_EQ(grid_row(19).substr(21, 5), "00075");
    EXPECT_EQ(run_state, RUN_EMULATE);
}

// A row that only redraws (Right on row 16, Enter on row 0) keeps the moved cursor; Escape
// puts back the cursor of the last drawing.
TEST_F(HelpScreen, CursorWrapsAndEscapePutsItBack) {
    struct cursor_case {
        const char *what;
        uint8_t start;
        std::function<void()> keys;
        uint8_t after;
    };
    const cursor_case cases[] = {
        {"up from the first row, then a redraw", 0,
         [] {
             up();
             right();
         },
         16},
        {"down from the last row, then a redraw", 16,
         [] {
             down();
             enter();
         },
         0},
        {"down twice, no redraw", 3,
         [] {
             down();
             down();
         },
         3},
        {"a redraw, then down twice", 10,
         [] {
             down();
             enter();
             down();
             down();
         },
         11},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        help_cursor = c.start;
        c.keys();
        escape();
        open();
        EXPECT_EQ(help_cursor, c.after);
        EXPECT_EQ(run_state, RUN_EMULATE);
    }
}

TEST_F(HelpScreen, SettingRowsStepWrapAndToggle) {
    struct step_case {
        const char *what;
        uint8_t row;
        uint8_t frameskip_before;
        std::function<void()> keys;
        std::function<bool()> check;
    };
    const step_case cases[] = {
        {"screen skip 0, left: 255", 12, 0, [] { left(); },
         [] { return emu_settings.frameskip == 255; }},
        {"screen skip 250, page down: 4", 12, 250, [] { press(SCAN_PAGE_DOWN, true); },
         [] { return emu_settings.frameskip == 4; }},
        {"slow down 5, page up: 65531", 13, 1, [] { press(SCAN_PAGE_UP, true); },
         [] { return emu_settings.slowdown == 65531; }},
        {"slow down 5, keypad plus: 15", 13, 1, [] { press(SCAN_KEYPAD_PLUS); },
         [] { return emu_settings.slowdown == 15; }},
        {"GG size toggles", 14, 1, [] { right(); }, [] { return emu_settings.ggscreen == 1; }},
        {"keep speed toggles", 15, 1, [] { left(); }, [] { return emu_settings.keepspeed == 1; }},
        {"percent row takes no step", 16, 1, [] { right(); },
         [] { return emu_settings.speed == 100 && emu_settings.slowdown == 5; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        emu_settings.frameskip = c.frameskip_before;
        emu_settings.frameskip_fixed = 1;
        emu_settings.slowdown = 5;
        emu_settings.ggscreen = 0;
        emu_settings.keepspeed = 0;
        emu_settings.speed = 100;
        help_cursor = c.row;
        c.keys();
        escape();
        open();
        EXPECT_TRUE(c.check());
        EXPECT_EQ(help_cursor, c.row);
        EXPECT_EQ(return_to_help, 0);
    }
}

// With keep-speed on, a new Game Gear size chooses the frame skip and slow-down again for the
// game's machine: at 40 percent with base and drawing 100 units each, skip 1 and the shortest
// wait that brings the whole-number percentage down to 40.
TEST_F(HelpScreen, GameGearSizeRetunesTheSpeedWhenKeepingIt) {
    emu_settings.keepspeed = 1;
    emu_settings.frameskip = 3;
    emu_settings.slowdown = 5;
    emu_settings.speed = 40;
    help_cursor = 14;
    right();
    escape();
    open();
    EXPECT_EQ(emu_settings.ggscreen, 1);
    EXPECT_EQ(emu_settings.frameskip, 1);
    EXPECT_EQ(emu_settings.slowdown, 776); // 40000 / (200 + 776) = 40; 40000 / 975 = 41
    EXPECT_EQ(render_mode, RENDER_SMS);
}

TEST_F(HelpScreen, ArrowsDoNothingOnTheScreenRows) {
    help_cursor = 2;
    left();
    right();
    press(SCAN_PAGE_DOWN, true);
    escape();
    open();
    EXPECT_EQ(run_state, RUN_EMULATE);
    EXPECT_EQ(return_to_help, 0);
}

TEST_F(HelpScreen, ValueEntryReadsHexAndDecimal) {
    struct entry_case {
        uint8_t row;
        const char *typed;
        uint8_t frameskip;
        uint16_t slowdown;
    };
    const entry_case cases[] = {
        {13, "$1A", 1, 26}, {13, "#ff", 1, 255}, {13, "12x", 1, 12},
        {13, "abc", 1, 0},  {12, "300", 44, 7},  {12, "", 1, 7}, // empty: nothing changes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        emu_settings.frameskip = 1;
        emu_settings.slowdown = 7;
        help_cursor = c.row;
        enter();
        type(c.typed);
        enter();
        escape();
        open();
        EXPECT_EQ(emu_settings.frameskip, c.frameskip);
        EXPECT_EQ(emu_settings.slowdown, c.slowdown);
    }
}

TEST_F(HelpScreen, EnteredSpeedChoosesTheSlowDown) {
    // Base 100 + drawing 100 is 200 units a frame: 200 percent without any wait. The wait is
    // the shortest that brings the whole-number percentage down to 50: 40000 / 785 = 50, while
    // 40000 / 784 = 51.
    emu_settings.frameskip = 1;
    emu_settings.slowdown = 0;
    help_cursor = 16;
    enter();
    type("50");
    enter();
    escape();
    open();
    EXPECT_EQ(emu_settings.speed, 50);
    EXPECT_EQ(emu_settings.slowdown, 585);
}

TEST_F(HelpScreen, RowsOpenTheirScreensAndComeBack) {
    struct open_case {
        uint8_t row;
        uint8_t run_state;
        uint8_t return_to_help;
    };
    const open_case cases[] = {
        {1, RUN_SAVE_SCREEN, 1}, {2, RUN_CHEATS, 1},    {3, RUN_JOYSTICK_OPTIONS, 1},
        {4, RUN_LOAD_CART, 1},   {5, RUN_SAVE_SNAP, 1}, {6, RUN_LOAD_SNAP, 1},
        {7, RUN_OPTIONS, 1},     {8, RUN_QUIT, 0},      {9, RUN_SOUND_OPTIONS, 1},
        {10, RUN_NOTHING, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.row));
        help_cursor = 0;
        return_to_help = 0;
        down_to(c.row);
        enter();
        open();
        EXPECT_EQ(run_state, c.run_state);
        EXPECT_EQ(return_to_help, c.return_to_help);
        EXPECT_EQ(help_cursor, c.row);
    }
    // The first row and the empty one only draw the screen again.
    help_cursor = 0;
    return_to_help = 0;
    enter();
    down_to(11);
    enter();
    escape();
    open();
    EXPECT_EQ(run_state, RUN_EMULATE);
    EXPECT_EQ(return_to_help, 1); // the empty row sets it, as the list's rows do
}

TEST_F(HelpScreen, QuitPromptAnswersOnlyYesNoAndEscape) {
    struct quit_case {
        const char *typed;
        bool escape_key;
        uint8_t answer;
    };
    const quit_case cases[] = {
        {"abq y", false, 1}, {"Y", false, 1}, {"xn", false, 0}, {"N", false, 0}, {"123", true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.typed);
        if (c.escape_key) escape();
        EXPECT_EQ(on_screen(quit_prompt), c.answer);
        EXPECT_EQ(grid_row(11).substr(10, 12), "QUIT Corvale");
        EXPECT_EQ(grid_row(12).substr(13, 6), "(Y/N)?");
        EXPECT_FALSE(host_quit_requested()); // the answer came from a key, not from the end
    }
}

} // namespace
