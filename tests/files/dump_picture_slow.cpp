// The screen dump is the picture the player saw: F2 pressed while a game runs writes the
// picture of the frame shown at that moment, pixel for pixel and colour for colour, as
// ImageMagick reads it back, the same as the headless front end's picture of that frame. The
// pictures chosen are ones a single pass over the VDP's state at the moment of the dump would
// get wrong: the demo's scroll bands and border colours change within the frame, and the Game
// Gear shooter in play scrolls its field between the picture and the moment the key is seen
// (drawn again from the VDP's state then, 14,636 of its 64,000 pixels differed in a run from
// power-on to frame 700).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/program_run.h"

namespace {

bool imagemagick_present() {
    return std::system("convert -version 2>/dev/null | grep -q ImageMagick") == 0;
}

// Runs the program as if installed in dir, on a copy of the image there, to the frame limit.
int run_in(const temp_dir &dir, const std::string &image, const host_options &opts) {
    const std::string name = std::filesystem::path(image).filename().string();
    if (!dir.exists(name)) std::filesystem::copy_file(image, dir.path(name));
    std::string out;
    int status = run_headless_program({dir.path("corvale"), dir.path(name)}, opts, &out);
    pc_shutdown();
    run_state = RUN_EMULATE;
    return status;
}

// A picture file as 320 x 200 8-bit RGB, through ImageMagick.
std::vector<uint8_t> rgb_of(const temp_dir &dir, const std::string &file) {
    const std::string command =
        "convert '" + dir.path(file) + "' -depth 8 'rgb:" + dir.path(file + ".rgb") + "' 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return dir.read(file + ".rgb");
}

// How many pixels of two RGB pictures differ.
int differing_pixels(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    int differ = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        differ += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return differ;
}

TEST(ScreenDump, IsThePictureOfTheFrameShownWhenF2WasPressed) {
    if (!imagemagick_present()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    struct dump_case {
        const char *image;
        std::string keys_before; // the game's keys, all before the dump
        long frame;              // F2 is pressed at this frame
    };
    const dump_case cases[] = {
        {"roms/demo.sms", "", 100},
        {"../shared/roms/gg/homebrew/zoopemup.gg",
         "100:space 150:space 200:return 250:space 300:space 350:return 400-690:right "
         "500:space 600:space",
         700},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.image);
        temp_dir dir;
        host_options shown;
        shown.keys = c.keys_before;
        shown.frames = c.frame;
        shown.screen_png = dir.path("shown.png");
        ASSERT_EQ(run_in(dir, c.image, shown), 0);

        host_options dumped;
        const long f = c.frame;
        dumped.keys = c.keys_before + " " + std::to_string(f) + ":f2 " + std::to_string(f + 10) +
                      ":s " + std::to_string(f + 12) + ":h " + std::to_string(f + 14) + ":o " +
                      std::to_string(f + 16) + ":t " + std::to_string(f + 20) + ":return";
        dumped.frames = f + 60;
        ASSERT_EQ(run_in(dir, c.image, dumped), 0);
        ASSERT_TRUE(dir.exists("shot.pcx"));

        const std::vector<uint8_t> png = rgb_of(dir, "shown.png");
        const std::vector<uint8_t> pcx = rgb_of(dir, "shot.pcx");
        ASSERT_EQ(png.size(), 64000u * 3);
        ASSERT_EQ(pcx.size(), 64000u * 3);
        EXPECT_EQ(differing_pixels(png, pcx), 0);

        // The frame before is another picture: the comparison above would see a wrong frame.
        temp_dir other;
        shown.frames = c.frame - 1;
        shown.screen_png = other.path("before.png");
        ASSERT_EQ(run_in(other, c.image, shown), 0);
        EXPECT_GT(differing_pixels(rgb_of(other, "before.png"), pcx), 100);
    }
}

} // namespace
