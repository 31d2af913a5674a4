// The whole program on the headless PC, started with no image: the cartridge browser opens in
// the current folder, and a cartridge chosen there by its keys is loaded and played.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/program_run.h"

namespace {

struct program_run {
    int status;
    std::string out;
    int colour_counts[256]; // of the last published picture's pixels, by host index
};

// Runs the program from dir (so the browser starts there), with no image named, until the frame
// limit; keys from the headless key script.
program_run run_from(const temp_dir &dir, const std::string &keys, long frames) {
    host_options opts;
    opts.frames = frames;
    opts.keys = keys;
    program_run run{};
    in_folder current(dir.path(""));
    run.status = run_headless_program({"corvale"}, opts, &run.out);
    static pc_picture picture;
    pc_read_published(&picture);
    for (uint8_t index : picture.pixels)
        ++run.colour_counts[index];
    pc_shutdown();
    run_state = RUN_EMULATE; // the program ended with 10: the next test starts afresh
    return run;
}

bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const std::string BANNER_LINE = "Corvale V1.0 by the Corvale team\n";

// The folder holds the demo cartridge and a text file. The list is .., demo.sms, then the
// roots: "d" finds the cartridge and Enter loads it.
TEST(BrowserProgram, ACartridgeChosenInTheBrowserIsPlayed) {
    temp_dir dir;
    std::filesystem::copy_file("roms/demo.sms", dir.path("demo.sms"));
    dir.write_text("readme.txt", "not a cartridge\n");
    program_run run = run_from(dir, "20:d 30:return", 400);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("File " + dir.path("demo.sms") + " not present"), std::string::npos)
        << run.out;
    EXPECT_TRUE(ends_with(run.out, BANNER_LINE)) << run.out;
    // The demo's checkerboard (picture lines 64-135) is 8 x 8 tiles of colour RAM entries 3
    // and 4 in turn, 248 pixels wide after the blanked left column: 72 x 248 / 2 = 8,928
    // pixels of each, less what the sprites cover. The menu's colours are entries 0-3 only.
    EXPECT_GT(run.colour_counts[4], 8000);
    EXPECT_GT(run.colour_counts[3], 8000);
    EXPECT_FALSE(dir.exists("demo.sav")); // the demo keeps no battery RAM
}

// Leaving the browser without a choice ends the program: nothing was ever loaded to play.
TEST(BrowserProgram, LeavingTheBrowserWithoutAChoiceEndsTheProgram) {
    temp_dir dir;
    std::filesystem::copy_file("roms/demo.sms", dir.path("demo.sms"));
    program_run run = run_from(dir, "20:escape", 400);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(ends_with(run.out, BANNER_LINE)) << run.out;
    EXPECT_EQ(run.colour_counts[4], 0);
}

} // namespace
