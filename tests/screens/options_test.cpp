// The option screens: what Left and Right do to each row, the presets, the screen-lines
// arithmetic of the speed model, the sound output cycle and the joystick values.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/settings.h"
#include "core/replace_file.h"
#include "core/speed.h"
#include "screens/options.h"
#include "screens/screen_fixture.h"
#include "sound/psg.h"
#include "sound/speaker.h"
#include "sound/vgm.h"
#include "video/lightgun.h"
#include "video/scheduler.h"

namespace {

class OptionScreens : public ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        options_cursor = 0;
        sound_cursor = 0;
        joy_cursor = 0;
        mouse_present = 2;
        opl_found = 1;
    }
    void TearDown() override {
        if (sound_log_open) sound_log_close();
        ScreenFixture::TearDown();
    }
    // Moves the cursor down from 0 to the row, presses the keys, and leaves with Escape.
    static void on_row(int row, const std::function<void()> &keys) {
        for (int i = 0; i < row; ++i)
            down();
        keys();
        escape();
    }
};

TEST_F(OptionScreens, EmulationRowsChangeTheirSettings) {
    struct row_case {
        const char *what;
        int row;
        std::function<void()> keys;
        std::function<bool()> check;
    };
    const row_case cases[] = {
        {"border", 0, [] { right(); }, [] { return emu_settings.noborder == 1; }},
        {"top line 300 becomes 304", 1, [] { left(); },
         [] { return emu_settings.top_line == 304; }},
        {"then alternates 255 and 304", 1,
         [] {
             left();
             right();
         },
         [] { return emu_settings.top_line == 255; }},
        {"vblank", 2, [] { right(); }, [] { return emu_settings.vblank_optional == 0; }},
        {"language", 9, [] { left(); }, [] { return emu_settings.language == 1; }},
        {"line int 2 wraps to 0 on left", 10,
         [] {
             left();
             left();
             left();
         },
         [] { return emu_settings.lineintmode == 0; }},
        {"line int steps on", 10, [] { right(); }, [] { return emu_settings.lineintmode == 1; }},
        {"FM unit", 11, [] { right(); }, [] { return emu_settings.fmsound == 0; }},
        {"sprite collision", 13, [] { right(); },
         [] { return emu_settings.spritecollision == 0x00; }},
        {"collision back", 13,
         [] {
             right();
             right();
         },
         [] { return emu_settings.spritecollision == 0x20; }},
        {"light gun with a mouse", 14, [] { right(); }, [] { return emu_settings.lightgun == 1; }},
        {"the empty row", 4,
         [] {
             left();
             right();
             enter();
         },
         [] { return emu_settings.top_line == 300 && emu_settings.lines_per_frame == 311; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        settings_defaults("corvale");
        emu_settings.top_line = 300; // as a command-line switch may leave it
        options_cursor = 0;
        on_row(c.row, c.keys);
        on_screen(options_screen);
        EXPECT_TRUE(c.check());
        EXPECT_EQ(options_cursor, c.row);
        EXPECT_EQ(run_state, RUN_HELP); // Escape asks for the help screen
    }
}

TEST_F(OptionScreens, LightGunStaysOffWithoutAMouse) {
    mouse_present = 0;
    on_row(14, [] {
        right();
        left();
        right();
    });
    on_screen(options_screen);
    EXPECT_EQ(emu_settings.lightgun, 0);
    EXPECT_EQ(grid_row(18).substr(6, 14), "Lightgun : Off");
}

TEST_F(OptionScreens, ScreenLinesScaleTheBaseCost) {
    // 40000 / 300 = 133, / 5 = 26, * 6 = 156: 40000 / 156 = 256. Back: 40000 / 256 = 156,
    // / 6 = 26, * 5 = 130: 40000 / 130 = 307.
    base_cost = 300;
    vline = 300;
    on_row(3, [] { right(); });
    on_screen(options_screen);
    EXPECT_EQ(emu_settings.lines_per_frame, 262);
    EXPECT_EQ(base_cost, 256u);
    EXPECT_EQ(vline, 261); // the current line must exist in the shorter frame
    EXPECT_EQ(grid_row(7).substr(6, 18), "Screen Lines : 262");

    options_cursor = 0;
    on_row(3, [] { left(); });
    on_screen(options_screen);
    EXPECT_EQ(emu_settings.lines_per_frame, 311);
    EXPECT_EQ(base_cost, 307u);
    vline = 0;
}

TEST_F(OptionScreens, PresetsSetTheirFourValues) {
    struct preset_case {
        int row;
        uint8_t vblank_optional, linecount_mode;
        uint16_t top_line;
    };
    const preset_case cases[] = {{5, 1, 1, 304}, {6, 0, 1, 304}, {7, 0, 0, 255}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        emu_settings.vblank_optional = 7;
        emu_settings.linecount_mode = 7;
        emu_settings.top_line = 7;
        emu_settings.lines_per_frame = 262;
        base_cost = 256;
        options_cursor = 0;
        on_row(c.row, [] {
            left(); // the preset rows take no arrow
            enter();
        });
        on_screen(options_screen);
        EXPECT_EQ(emu_settings.vblank_optional, c.vblank_optional);
        EXPECT_EQ(emu_settings.linecount_mode, c.linecount_mode);
        EXPECT_EQ(emu_settings.top_line, c.top_line);
        EXPECT_EQ(emu_settings.lines_per_frame, 311);
        EXPECT_EQ(base_cost, 307u); // from 262 lines back to 311
    }
}

TEST_F(OptionScreens, ScreenModeChangesTheMachineKindWhenTheScreenCloses) {
    gg_mode = 0;
    on_row(15, [] { right(); });
    on_screen(options_screen);
    EXPECT_EQ(gg_mode, 1);
    EXPECT_EQ(grid_row(19).substr(6, 14), "Scr Mode : GG.");
}

TEST_F(OptionScreens, ColourApproximationReopensTheMenuInTheNewMode) {
    emu_settings.colourapprox = 0;
    for (int i = 0; i < VPAL_SIZE; ++i)
        VPAL[i] = static_cast<uint8_t>(i);
    on_row(12, [] { right(); });
    on_screen(options_screen);
    EXPECT_EQ(emu_settings.colourapprox, 1);
    // The game's colours came back when the menu closed the first time, and stay.
    for (int i = 0; i < VPAL_SIZE; ++i)
        ASSERT_EQ(VPAL[i], i);
    EXPECT_EQ(grid_row(16).substr(6, 19), "Colour Approx : On.");
    emu_settings.colourapprox = 0;
}

TEST_F(OptionScreens, EmulationScreenText) {
    escape();
    on_screen(options_screen);
    const std::pair<int, std::string> rows[] = {
        {2, "        MESS UP OPTIONS"},
        {4, "     >Border : On."},
        {5, "      Top Line : 00304"},
        {6, "      Vblank : Optional"},
        {7, "      Screen Lines : 311"},
        {9, "      V0.7 Default"},
        {10, "      V0.6 Default"},
        {11, "      V0.5 Default"},
        {13, "      Language : English"},
        {14, "      Line Int Method 0"},
        {15, "      YM2413 FM : On."},
        {16, "      Colour Approx : Off"},
        {17, "      Sprites currently : Hit."},
        {18, "      Lightgun : Off"},
        {19, "      Scr Mode : SMS"},
        {22, "     PRESS ENTER TO SELECT."},
        {23, "     PRESS ESCAPE TO RETURN."},
    };
    for (const auto &r : rows)
        EXPECT_EQ(grid_row(r.first).substr(0, r.second.size()), r.second) << r.first;
    EXPECT_EQ(grid_row(21).substr(3, std::string(options_credit).size()), options_credit);
    EXPECT_TRUE(inverse_at(5, 4));
}

TEST_F(OptionScreens, SoundOutputCyclesThroughTheOutputsThereAre) {
    struct cycle_case {
        uint8_t opl_found;
        std::vector<std::string> shown; // after each Right, starting from off
    };
    const cycle_case cases[] = {
        {1, {"PC Speaker", "Adlib.    ", "Sampled.  ", "Off.      ", "PC Speaker"}},
        {0, {"PC Speaker", "Sampled.  ", "Off.      ", "PC Speaker"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.opl_found));
        opl_found = c.opl_found;
        emu_settings.sound = 0;
        emu_settings.adlib = 0;
        emu_settings.sbclone = 0;
        for (const auto &expected : c.shown) {
            right();
            escape();
            on_screen(sound_screen);
            EXPECT_EQ(grid_row(6).substr(6, 19), "Sound Is " + expected);
            EXPECT_EQ(run_state, RUN_HELP);
            // The sampled output keeps the OPL for the YM2413 when there is one.
            if (expected == "Sampled.  ") {
                EXPECT_EQ(emu_settings.sbclone, 1);
                EXPECT_EQ(emu_settings.adlib, c.opl_found);
            } else {
                EXPECT_EQ(emu_settings.sbclone, 0);
            }
        }
    }
}

// The recording row below the speakers (the file-name prompt that starts a recording is tried
// in the whole program): Enter on it finishes a running recording, and the file then has its
// name. The cursor wraps over five rows.
TEST_F(OptionScreens, VgmRecordingRowStopsARecording) {
    temp_dir dir;
    replacement_file file;
    ASSERT_NE(replacement_open(file, dir.path("tune.vgm").c_str()), nullptr);
    vgm_start(file);
    up(); // from the first row to the last
    escape();
    on_screen(sound_screen);
    EXPECT_EQ(sound_cursor, 4);
    EXPECT_EQ(grid_row(10).substr(5, 16), ">Stop VGM Record");
    EXPECT_FALSE(dir.exists("tune.vgm")); // written under a temporary name until it is finished
    enter();
    escape();
    on_screen(sound_screen);
    EXPECT_EQ(vgm_recording, 0);
    EXPECT_EQ(grid_row(10).substr(6, 15), "Record VGM File");
    ASSERT_TRUE(dir.exists("tune.vgm"));
    const std::vector<uint8_t> bytes = dir.read("tune.vgm");
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "Vgm ");
    down(); // from the last row to the first
    escape();
    on_screen(sound_screen);
    EXPECT_EQ(sound_cursor, 0);
}

TEST_F(OptionScreens, SoundRows) {
    emu_settings.whitenoise = 1;
    emu_settings.opl3 = 0;
    emu_settings.swapspeakers = 0;
    down();
    down();
    right(); // white noise off
    down();
    right(); // speakers: nothing on an OPL2
    escape();
    on_screen(sound_screen);
    EXPECT_EQ(emu_settings.whitenoise, 0);
    EXPECT_EQ(emu_settings.swapspeakers, 0);
    EXPECT_EQ(grid_row(8).substr(6, 19), "White Noise Is Off.");
    EXPECT_EQ(grid_row(9).substr(6, 18), "Speakers : Normal.");

    emu_settings.opl3 = 1;
    right();
    escape();
    on_screen(sound_screen);
    EXPECT_EQ(emu_settings.swapspeakers, 1);
    EXPECT_EQ(grid_row(9).substr(6, 19), "Speakers : Swapped.");
    EXPECT_EQ(sound_cursor, 3);
}

TEST_F(OptionScreens, SoundLogIsCreatedAndClosed) {
    temp_dir dir;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.path("").c_str()), 0);
    down();
    enter();
    escape();
    on_screen(sound_screen);
    EXPECT_EQ(sound_log_open, 1);
    EXPECT_TRUE(dir.exists("log.log"));
    EXPECT_EQ(grid_row(7).substr(6, 14), "Close LOG File");
    enter();
    escape();
    on_screen(sound_screen);
    EXPECT_EQ(sound_log_open, 0);
    EXPECT_EQ(grid_row(7).substr(6, 15), "Create LOG File");
    ASSERT_EQ(chdir(here), 0);
}

TEST_F(OptionScreens, JoystickValues) {
    emu_settings.fourbuttonpad = 2;
    emu_settings.joysticks = 2;
    right(); // 2 wraps to 0
    right();
    down();
    enter();
    down();
    left();
    escape();
    on_screen(joystick_screen);
    EXPECT_EQ(emu_settings.fourbuttonpad, 1);
    EXPECT_EQ(emu_settings.p2joy, 1);
    EXPECT_EQ(emu_settings.buttonswap, 1);
    EXPECT_EQ(joy_cursor, 2);
    EXPECT_EQ(grid_row(4).substr(8, 16), "JOYSTICK OPTIONS");
    EXPECT_EQ(grid_row(6).substr(6, 19), "4 Button Pad Gravis");
    EXPECT_EQ(grid_row(7).substr(6, 21), "SMS 2P 1 Joystick Yes");
    EXPECT_EQ(grid_row(8).substr(6, 16), "Swap Buttons Yes");
    EXPECT_EQ(grid_row(10).substr(6, 22), "Joysticks Detected : 2");
    EXPECT_EQ(grid_row(12).substr(5, 23), "PRESS ESCAPE TO RETURN.");
}

} // namespace
