// Opening the window: the scale that fits the display when none is asked for, and the video
// drivers that would show nothing without the user asking for them.
#include <gtest/gtest.h>

#include "frontend/window.h"

namespace {

// The 4:3 face holds the picture at nine tenths of its size: scale 3 is the 1066 x 800 window the
// program always opened before it looked at the display.
TEST(WindowOpen, WindowSizeOfEachScale) {
    struct size_case {
        int scale, w, h;
    };
    const size_case cases[] = {{1, 355, 266}, {2, 711, 533}, {3, 1066, 800}, {4, 1422, 1066}};
    for (const auto &c : cases) {
        int w, h;
        window_size_for_scale(c.scale, &w, &h);
        EXPECT_EQ(w, c.w) << c.scale;
        EXPECT_EQ(h, c.h) << c.scale;
    }
}

TEST(WindowOpen, LargestScaleUpToThreeThatFitsNeverBelowOne) {
    struct fit_case {
        const char *what;
        int usable_w, usable_h, scale;
    };
    const fit_case cases[] = {
        {"full HD", 1920, 1080 - 40, 3},
        {"exactly the scale-3 window", 1066, 800, 3},
        {"one pixel narrower", 1065, 800, 2},
        {"one pixel shorter", 1066, 799, 2},
        {"a 1024 x 768 screen (Xvfb)", 1024, 768, 2},
        {"a 1366 x 768 laptop under its panel", 1366, 768 - 27, 2},
        {"exactly the scale-2 window", 711, 533, 2},
        {"one pixel short of scale 2", 711, 532, 1},
        {"640 x 480", 640, 480, 1},
        {"smaller than scale 1", 320, 200, 1},
        {"nothing usable", 0, 0, 1},
        {"a wall of screens", 7680, 4320, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(window_scale_to_fit(c.usable_w, c.usable_h), c.scale) << c.what;
}

TEST(WindowOpen, DriversThatShowNothingAreRefusedUnlessAskedFor) {
    struct driver_case {
        const char *driver, *requested;
        bool refused;
    };
    const driver_case cases[] = {
        {"x11", nullptr, false},    {"wayland", nullptr, false},
        {"KMSDRM", nullptr, false}, {"offscreen", nullptr, true},
        {"dummy", nullptr, true},   {"offscreen", "offscreen", false},
        {"dummy", "DUMMY", false},  {"offscreen", "wayland,x11,offscreen", false},
        {"offscreen", "x11", true}, {"offscreen", "offscreen2", true},
        {"dummy", "dumm", true},    {nullptr, nullptr, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(driver_shows_nothing_unasked(c.driver, c.requested), c.refused)
            << (c.driver ? c.driver : "none") << " asked: " << (c.requested ? c.requested : "-");
}

} // namespace
