// Pro Action Replay codes: clearing the table, validating typed codes, and the F3 screen on
// which they are typed and switched on and off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/text.h"
#include "host/front_end.h"
#include "core/machine.h"
#include "screens/par.h"
#include "screens/screen_fixture.h"
#include "video/scheduler.h"

namespace {

TEST(ParCodes, ClearPutsEveryEntryBack) {
    par_clear();
    ASSERT_EQ(par_store(3, "00C0-1234"), 1);
    par_on[3] = 1;
    par_count = 1;
    par_clear();
    for (int n = 0; n < PAR_ENTRIES; ++n) {
        EXPECT_STREQ(par_text[n], "0000-0000");
        EXPECT_EQ(par_addr[n], 0);
        EXPECT_EQ(par_value[n], 0);
        EXPECT_EQ(par_on[n], 0);
    }
    EXPECT_EQ(par_count, 0);
}

struct code_case {
    const char *typed;
    const char *stored;
    uint16_t addr;
    uint8_t value;
};

TEST(ParCodes, ValidCodesGiveAddressAndValue) {
    const code_case cases[] = {
        {"00C0-1234", "00C0-1234", 0xC012, 0x34},
        {"00c01234", "00C0-1234", 0xC012, 0x34},
        {"ABFF-FCde", "ABFF-FCDE", 0xFFFC, 0xDE},
        {"12345678 and more", "1234-5678", 0x3456, 0x78},
        {"1234-5678-9", "1234-5678", 0x3456, 0x78},
        {"00C0-12FF99", "00C0-12FF", 0xC012, 0xFF},
        // The paging register of frame 2, like any other address.
        {"00FF-FF03", "00FF-FF03", 0xFFFF, 0x03},
    };
    for (const auto &c : cases) {
        par_clear();
        ASSERT_EQ(par_store(5, c.typed), 1) << c.typed;
        EXPECT_STREQ(par_text[5], c.stored);
        EXPECT_EQ(par_addr[5], c.addr) << c.typed;
        EXPECT_EQ(par_value[5], c.value) << c.typed;
        EXPECT_EQ(par_on[5], 0); // storing does not switch the code on
    }
}

TEST(ParCodes, InvalidCodesChangeNothing) {
    const char *invalid[] = {"",          "1234",      "1234-567",  "1234567",  "12G4-5678",
                             "12-45678",  "1234+5678", "123456-8",  "-2345678", "00C0-12F",
                             "0-C012FF0", "00C0+12FF", "00C0 12FF", "00C0-12FG"};
    for (const char *typed : invalid) {
        par_clear();
        ASSERT_EQ(par_store(0, "00C0-1234"), 1);
        EXPECT_EQ(par_store(0, typed), 0) << typed;
        EXPECT_STREQ(par_text[0], "00C0-1234") << typed;
        EXPECT_EQ(par_addr[0], 0xC012);
    }
    EXPECT_EQ(par_store(8, "00C0-1234"), 0);
}

// The F3 screen hands over to the text-entry window by giving the keyboard back to the
// program's handler for a moment, as every screen does on leaving; keys queued ahead would be
// caught by it there. So these tests type through the key script, one key every other frame:
// each key reaches the keyboard only when the screen waits for it, as a typist's would.
class ParScreen : public ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        par_clear();
        par_cursor = 0;
    }
    // Runs the screen on the named keys (key-script names: "down", "return", "a" ...).
    static void run_screen(const std::vector<std::string> &keys) {
        std::string script;
        uint64_t frame = pc_frame_count() + 1;
        for (const std::string &key : keys) {
            script += std::to_string(frame) + ":" + key + " ";
            frame += 2;
        }
        std::string error;
        ASSERT_TRUE(pc_load_key_script(script, &error)) << error;
        on_screen(par_screen);
    }
    // Enter on the selected entry, its text rubbed out and the code typed in.
    static std::vector<std::string> code_keys(const std::string &code) {
        std::vector<std::string> keys = {"return"};
        for (int i = 0; i < 9; ++i)
            keys.push_back("backspace");
        for (char c : code)
            keys.push_back(std::string(1, c));
        keys.push_back("return");
        return keys;
    }
    static std::vector<std::string> then(std::vector<std::string> keys,
                                         const std::vector<std::string> &more) {
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    }
    // The entry's row of the list from column 5: the cursor, the code from column 6, ON or
    // OFF from column 18.
    static std::string entry_row(int entry) { return grid_row(6 + entry).substr(5, 16); }
};

TEST_F(ParScreen, ShowsTheTableWithTheCursor) {
    ASSERT_EQ(par_store(2, "00C0-1234"), 1);
    par_on[2] = 1;
    run_screen({"escape"});
    EXPECT_EQ(grid_row(4).substr(2, 17), "PRO ACTION REPLAY");
    EXPECT_EQ(grid_row(15).substr(5, 23), "PRESS ESCAPE TO RETURN.");
    EXPECT_EQ(entry_row(0), ">0000-0000   OFF");
    EXPECT_TRUE(inverse_at(5, 6));
    EXPECT_EQ(entry_row(2), " 00C0-1234   ON ");
    EXPECT_EQ(entry_row(7), " 0000-0000   OFF");
    EXPECT_EQ(par_count, 1); // counted as the list was drawn
}

TEST_F(ParScreen, CursorWrapsAndLeftOrRightSwitchesTheEntry) {
    run_screen({"right", // entry 0 on, "0000-0000" as it is
                "up",    // from 0 to 7
                "left",  // entry 7 on
                "down",  // back to 0
                "down",  // 1
                "right", // entry 1 on
                "right", // and off again
                "escape"});
    EXPECT_EQ(par_cursor, 1);
    EXPECT_EQ(par_on[0], 1);
    EXPECT_EQ(par_on[1], 0);
    EXPECT_EQ(par_on[7], 1);
    EXPECT_EQ(par_count, 2);
    EXPECT_STREQ(par_text[0], "0000-0000");
    EXPECT_EQ(entry_row(0), " 0000-0000   ON ");
    EXPECT_EQ(entry_row(1), ">0000-0000   OFF");
    EXPECT_EQ(entry_row(7), " 0000-0000   ON ");
    EXPECT_FALSE(inverse_at(5, 6)); // the cursor left entry 0's row
}

TEST_F(ParScreen, ATypedCodeIsStoredAndSwitchedOn) {
    run_screen(then({"down"}, then(code_keys("00c0-12ff"), {"escape"})));
    EXPECT_STREQ(par_text[1], "00C0-12FF");
    EXPECT_EQ(par_addr[1], 0xC012);
    EXPECT_EQ(par_value[1], 0xFF);
    EXPECT_EQ(par_on[1], 1);
    EXPECT_EQ(par_count, 1);
    EXPECT_EQ(par_cursor, 1);
    EXPECT_EQ(entry_row(1), ">00C0-12FF   ON ");
}

TEST_F(ParScreen, TheEntryWindowStartsFromTheEntrysText) {
    ASSERT_EQ(par_store(0, "00C0-1234"), 1);
    run_screen({"return", "backspace", "9", "return", "escape"});
    EXPECT_STREQ(par_text[0], "00C0-1239");
    EXPECT_EQ(par_value[0], 0x39);
    EXPECT_EQ(par_on[0], 1);
}

TEST_F(ParScreen, CancellingTheWindowChangesNothing) {
    ASSERT_EQ(par_store(0, "00C0-1234"), 1);
    run_screen({"return", "f", "f", "escape", "escape"}); // leaves the window, then the screen
    EXPECT_STREQ(par_text[0], "00C0-1234");
    EXPECT_EQ(par_addr[0], 0xC012);
    EXPECT_EQ(par_on[0], 0);
    EXPECT_EQ(par_count, 0);
}

TEST_F(ParScreen, AnInvalidCodeShowsTheErrorScreenAndChangesNothing) {
    ASSERT_EQ(par_store(0, "00C0-1234"), 1);
    // The error screen waits for Escape alone: Right and "a" do not reach the list, and the
    // second Escape leaves the list, so "x" is the next key left.
    run_screen(then(code_keys("00c0-12gf"), {"right", "a", "escape", "escape", "x"}));
    EXPECT_EQ(wait_key(), 'x');
    EXPECT_STREQ(par_text[0], "00C0-1234");
    EXPECT_EQ(par_addr[0], 0xC012);
    EXPECT_EQ(par_value[0], 0x34);
    EXPECT_EQ(par_on[0], 0);
}

TEST_F(ParScreen, TheErrorScreenSaysWhatACodeIs) {
    escape();
    on_screen(par_screen);
    ASSERT_EQ(grid_row(4).substr(2, 17), "PRO ACTION REPLAY");
    press(0x1E); // a
    escape();
    on_screen(par_error_screen);
    EXPECT_EQ(grid_row(8).substr(6, 20), "INVALID P.A.R. CODE!");
    EXPECT_EQ(grid_row(10), "Code should contain 8 characters");
    EXPECT_EQ(grid_row(11), "of 0-9 and A-F, with an optional");
    EXPECT_EQ(grid_row(12).substr(7, 18), "'-' in the middle.");
    EXPECT_EQ(grid_row(14).substr(9, 13), "PRESS ESCAPE.");
    // Nothing of the list is left: the screen was cleared.
    EXPECT_EQ(grid_row(4), std::string(32, ' '));
    EXPECT_EQ(grid_row(6), std::string(32, ' '));
}

// A code for 0xFFFF pages frame 2 at every frame end, whatever the game wrote there.
TEST_F(ParScreen, ACodeForFrameTwosPagingRegisterPagesEveryFrame) {
    temp_dir dir;
    std::vector<uint8_t> image(4 * ROM_PAGE_SIZE);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(0xA0 + i / ROM_PAGE_SIZE); // page p holds 0xA0 + p
    dir.write("four.sms", image);
    ASSERT_TRUE(copy_text(work_path, sizeof work_path, dir.path("four.sms").c_str()));
    ASSERT_EQ(load_cartridge(), 0);

    run_screen(then(code_keys("00ff-ff03"), {"escape"}));
    ASSERT_EQ(par_addr[0], 0xFFFF);
    ASSERT_EQ(par_on[0], 1);

    mapper_write(MAPPER_FRAME2, 1); // the game's own choice
    EXPECT_EQ(z80_read_byte(0x8000), 0xA1);
    for (int line = 0; line < emu_settings.lines_per_frame; ++line)
        line_handler();
    EXPECT_EQ(z80_read_byte(0x8000), 0xA3);
    save_battery_ram(rom_page_count); // releases the pages
}

} // namespace
