// An SG-1000 cartridge run by the whole program: the project's own test program
// (tests/fixtures/sg1000/padpicture.asm) gets no mapper, draws in the TMS9918 Graphics II mode
// and follows pad 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/front_ends.h"
#include "support/program_run.h"

namespace {

constexpr const char *SG_IMAGE = "tests/fixtures/sg1000/padpicture.sg";

// The 256 x 192 picture lies at (32, 4) in the 320 x 200 screen; its pixels are the TMS9918
// colour numbers 0-15.
constexpr int PICTURE_LEFT = 32, PICTURE_TOP = 4;
constexpr uint8_t TMS_BLACK = 1, TMS_LIGHT_GREEN = 3, TMS_DARK_BLUE = 4, TMS_DARK_RED = 6,
                  TMS_WHITE = 15;

struct sg_run {
    std::string out;
    pc_picture picture;
    uint8_t at(int x, int y) const {
        return picture.pixels[(PICTURE_TOP + y) * 320 + PICTURE_LEFT + x];
    }
    // The first X of eight white pixels in a row on picture line y: the sprite over the blue
    // band. -1 when there is none.
    int sprite_x(int y) const {
        for (int x = 0; x + 8 <= 256; ++x) {
            int run = 0;
            while (run < 8 && at(x + run, y) == TMS_WHITE)
                ++run;
            if (run == 8) return x;
        }
        return -1;
    }
};

sg_run run_sg(const std::string &keys) {
    host_options opts;
    opts.frames = 120;
    opts.keys = keys;
    sg_run run;
    EXPECT_EQ(run_headless_program({"corvale", SG_IMAGE}, opts, &run.out), 0);
    pc_read_published(&run.picture);
    pc_shutdown();
    return run;
}

TEST(Sg1000Cartridge, ShowsItsGraphicsIIPictureWithoutAMapper) {
    sg_run run = run_sg("");
    EXPECT_NE(run.out.find("Cartridge board : None (SG-1000 / SC-3000 image)\n"),
              std::string::npos);
    // The three bands: dark red, the white and black checkerboard, dark blue.
    for (int x : {0, 100, 255}) {
        EXPECT_EQ(run.at(x, 0), TMS_DARK_RED) << x;
        EXPECT_EQ(run.at(x, 63), TMS_DARK_RED) << x;
        EXPECT_EQ(run.at(x, 128), TMS_DARK_BLUE) << x;
        EXPECT_EQ(run.at(x, 191), TMS_DARK_BLUE) << x;
    }
    EXPECT_EQ(run.at(0, 64), TMS_WHITE); // pattern 0xAA: white from the left edge
    EXPECT_EQ(run.at(1, 64), TMS_BLACK);
    EXPECT_EQ(run.at(0, 65), TMS_BLACK); // 0x55 on the next row
    // The sprite, one line below its Y byte of 140, where the program put it.
    EXPECT_EQ(run.sprite_x(141), 120);
    EXPECT_EQ(run.sprite_x(148), 120);
    EXPECT_EQ(run.at(119, 141), TMS_DARK_BLUE);
    EXPECT_EQ(run.at(128, 141), TMS_DARK_BLUE);
    EXPECT_EQ(run.sprite_x(140), -1);
    EXPECT_EQ(run.sprite_x(149), -1);
}

TEST(Sg1000Cartridge, ReadsPadOneAsOnTheMasterSystem) {
    // Button 1 (Alt) held to the end turns the top band light green; Right held through 60
    // frames moves the sprite one pixel a frame: 60 pixels, or 59 when the program's read of
    // the first or last of those frames falls before the key changes.
    sg_run run = run_sg("30-119:alt 30-89:right");
    EXPECT_EQ(run.at(0, 0), TMS_LIGHT_GREEN);
    EXPECT_EQ(run.at(255, 63), TMS_LIGHT_GREEN);
    EXPECT_EQ(run.at(0, 128), TMS_DARK_BLUE);
    EXPECT_GE(run.sprite_x(141), 179);
    EXPECT_LE(run.sprite_x(141), 180);
}

} // namespace
