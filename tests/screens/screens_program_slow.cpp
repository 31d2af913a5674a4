// The menu screens in whole-program runs on the headless PC, driven by key scripts as a player
// would press the keys, and read back from the last picture through the font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/menu_picture.h"
#include "support/program_run.h"

namespace {

struct program_run {
    int status = -1;
    uint64_t frames = 0;
    pc_picture picture{};
    std::vector<std::string> text;
};

// Runs the program headless on the image, ending after the given number of frames (those the
// start-up's speed measurement and the screens' key waits pass count too).
program_run run(const std::string &image, const std::string &keys, long frames) {
    host_options opts;
    opts.frames = frames;
    opts.keys = keys;
    program_run result;
    std::string out;
    result.status = run_headless_program({"corvale", image}, opts, &out);
    result.frames = pc_frame_count();
    pc_read_published(&result.picture);
    result.text = menu_picture_text(result.picture);
    pc_shutdown();
    return result;
}

// The demo cartridge's frames start after start-up, whose speed measurement takes about 60
// frames here; the scripts leave room for it.
const char *const DEMO = "roms/demo.sms";

TEST(ScreensInTheProgram, F1ShowsTheHelpScreen) {
    program_run r = run(DEMO, "100:f1", 300);
    ASSERT_TRUE(is_menu_picture(r.picture));
    EXPECT_EQ(r.text[1], "          HELP SCREEN           ");
    EXPECT_EQ(r.text[3], "    >F1 : This screen.          ");
    EXPECT_EQ(r.text[10], "     F8 : Emulation Options.    ");
    EXPECT_EQ(r.text[13], "     F12: N/A.                  ");
    EXPECT_EQ(r.text[21], "     PRESS ESCAPE TO RETURN.    ");
    EXPECT_EQ(r.text[23], "Corvale V1.0 by the Corvale team");
}

TEST(ScreensInTheProgram, EmulationOptionsFromTheHelpListAndBack) {
    std::string to_options = "100:f1 110:down 111:down 112:down 113:down 114:down 115:down "
                             "116:down 120:return";
    program_run options = run(DEMO, to_options, 300);
    ASSERT_TRUE(is_menu_picture(options.picture));
    EXPECT_EQ(options.text[2].substr(8, 15), "MESS UP OPTIONS");
    EXPECT_EQ(options.text[4].substr(5, 13), ">Border : On.");

    program_run back = run(DEMO, to_options + " 130:escape", 300);
    ASSERT_TRUE(is_menu_picture(back.picture));
    EXPECT_EQ(back.text[1].substr(10, 11), "HELP SCREEN");
    EXPECT_EQ(back.text[10].substr(4, 24), ">F8 : Emulation Options.");
}

TEST(ScreensInTheProgram, QuitPromptEndsTheProgramOnYesAndSavesBatteryRam) {
    temp_dir dir;
    // Maps cartridge RAM, stores 0x5A at 0x8000, then waits.
    std::vector<uint8_t> image = {0xF3, 0x3E, 0x08, 0x32, 0xFC, 0xFF, 0x3E,
                                  0x5A, 0x32, 0x00, 0x80, 0x18, 0xFE};
    image.resize(0x4000, 0);
    dir.write("ram.sms", image);

    program_run asked = run(dir.path("ram.sms"), "100:f10", 300);
    ASSERT_TRUE(is_menu_picture(asked.picture));
    EXPECT_EQ(asked.text[11].substr(10, 12), "QUIT Corvale");
    EXPECT_EQ(asked.text[12].substr(13, 6), "(Y/N)?");

    program_run yes = run(dir.path("ram.sms"), "100:f10 110:y", 100000);
    EXPECT_EQ(yes.status, 0);
    EXPECT_LT(yes.frames, 1000u); // ended by the answer, long before the frame limit
    std::vector<uint8_t> saved = dir.read("ram.sav");
    ASSERT_EQ(saved.size(), 0x4000u);
    EXPECT_EQ(saved[0], 0x5A);
}

TEST(ScreensInTheProgram, QuitPromptGoesBackToTheGameOnNo) {
    program_run no = run(DEMO, "100:f10 110:n", 400);
    EXPECT_EQ(no.frames, 400u); // played on to the frame limit
    EXPECT_FALSE(is_menu_picture(no.picture));
    program_run game = run(DEMO, "", 400);
    EXPECT_FALSE(is_menu_picture(game.picture));
}

} // namespace
