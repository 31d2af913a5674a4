// The light phaser played headless: the project's phaser test program (tests/video/fixtures)
// is aimed with the scripted mouse and fired with its button, and reports where the gun saw the
// light as games compute it, from the V counter and the H counter latched when TH fell. A
// program that waits for a line of the V counter at start-up runs with the gun on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/image_run.h"

namespace {

const char *const PHASER = "tests/video/fixtures/phaser.sms";

// The picture's pixel (x, y) is the host screen's (x + 32, y + 4).
std::string aim_and_fire(int x, int y) {
    char keys[64];
    std::snprintf(keys, sizeof keys, "1:mouse=%dx%d 30-32:mouseleft", x + 32, y + 4);
    return keys;
}

struct shot {
    bool started = false;
    std::string result; // the program's result line: "X nnn Y nnn", "MISS" or "X --- Y ---"
    std::string prompt;
};

shot fire(int x, int y, std::vector<std::string> switches) {
    image_run_options options;
    options.frames = 60;
    options.keys = aim_and_fire(x, y);
    switches.push_back("/lightgun");
    options.switches = switches;
    const image_run_result r = run_program_image(PHASER, options);
    shot s;
    s.started = r.started;
    if (r.text.size() == 28) {
        s.result = r.text[1].substr(10, 11);
        s.prompt = r.text[22].substr(10, 12);
    }
    return s;
}

// Aimed at the white target (picture pixels 64-191 across, lines 48-143) the program computes
// the aim within 2 pixels: the H counter shows every second pixel of the line, and a poll that
// sees TH low late in a line can read the V counter of the next.
TEST(PhaserProgram, ShotsAtTheTargetReportTheAimWithinTwoPixels) {
    struct {
        int x, y;
    } const aims[] = {{128, 96}, {72, 56}, {186, 138}, {100, 120}, {160, 60}, {101, 77}};
    struct {
        const char *what;
        std::vector<std::string> switches;
        int aims;
    } const setups[] = {
        {"method 0", {}, 6},
        {"method 2", {"/li", "2"}, 3},
        {"every second frame drawn", {"/frame", "2"}, 3},
    };
    for (const auto &setup : setups) {
        for (int i = 0; i < setup.aims; ++i) {
            const auto &a = aims[i];
            SCOPED_TRACE(testing::Message() << setup.what << ", aim " << a.x << "," << a.y);
            const shot s = fire(a.x, a.y, setup.switches);
            ASSERT_TRUE(s.started);
            int x = -1, y = -1;
            ASSERT_EQ(std::sscanf(s.result.c_str(), "X %d Y %d", &x, &y), 2) << s.result;
            EXPECT_LE(std::abs(x - a.x), 2) << s.result;
            EXPECT_LE(std::abs(y - a.y), 2) << s.result;
        }
    }
}

TEST(PhaserProgram, ShotsAtBlackMiss) {
    struct {
        int x, y;
    } const aims[] = {{220, 160}, {20, 100}, {128, 165}, {55, 96}, {128, 30}};
    for (const auto &a : aims) {
        SCOPED_TRACE(testing::Message() << "aim " << a.x << "," << a.y);
        const shot s = fire(a.x, a.y, {});
        ASSERT_TRUE(s.started);
        EXPECT_EQ(s.result, "MISS       ");
    }
}

TEST(PhaserProgram, WithoutATriggerPullNothingIsMeasured) {
    image_run_options options;
    options.frames = 60;
    options.keys = "1:mouse=160x100";
    options.switches = {"/lightgun"};
    const image_run_result r = run_program_image(PHASER, options);
    ASSERT_EQ(r.text.size(), 28u);
    EXPECT_EQ(r.text[1].substr(10, 11), "X --- Y ---");
}

// Both programs wait at start-up until the V counter reads a given line (the phaser program
// line 192, the devkit's start-up code line 176); with the gun on they get past it.
TEST(PhaserProgram, StartUpWaitsForAVCounterLineEndWithTheGunOn) {
    for (const char *li : {"0", "2"}) {
        SCOPED_TRACE(testing::Message() << "method " << li);
        const shot s = fire(128, 96, {"/li", li});
        EXPECT_EQ(s.prompt, "PULL TRIGGER");

        // The devkit program sets its border blue once started; the picture stays black.
        image_run_options options;
        options.frames = 30;
        options.switches = {"/lightgun", "/li", li};
        const image_run_result r =
            run_program_image("../shared/roms/sms/homebrew/LightPhaserTest_02.sms", options);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(picture_colour(r.picture, 5, 100), (rgb8{0, 0, 255}));
        EXPECT_EQ(picture_colour(r.picture, 100, 100), (rgb8{0, 0, 0}));
    }
}

} // namespace
