// The window shows each host row with its own colours (run under an X server such as xvfb-run):
// the demo cartridge changes its border colour at two line interrupts, and a screenshot of the
// X screen (ImageMagick's import) shows the three bands beside the picture, each as tall as
// its picture lines. Without a display or ImageMagick the test is skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/sdl_events.h"

namespace {

struct rgb {
    uint8_t r, g, b;
    bool operator==(const rgb &) const = default;
};
constexpr rgb BLACK = {0, 0, 0}, BLUE = {0, 0, 190}, DARK_RED = {190, 0, 0};

struct screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // 8-bit RGB
    rgb at(int x, int y) const {
        const uint8_t *p = &pixels[3 * (static_cast<size_t>(y) * width + x)];
        return {p[0], p[1], p[2]};
    }
};

// The whole X screen through ImageMagick, as raw RGB.
bool take_screenshot(const temp_dir &dir, screenshot *out) {
    const std::string png = dir.path("screen.png"), raw = dir.path("screen.rgb"),
                      size = dir.path("size.txt");
    const std::string command = "import -window root '" + png + "' 2>/dev/null && convert '" + png +
                                "' -depth 8 'rgb:" + raw + "' && identify -format '%w %h' '" + png +
                                "' > '" + size + "'";
    if (std::system(command.c_str()) != 0) return false;
    std::ifstream size_file(size);
    size_file >> out->width >> out->height;
    std::ifstream file(raw, std::ios::binary);
    out->pixels.assign(std::istreambuf_iterator<char>(file), {});
    return out->width > 0 && out->pixels.size() == 3u * out->width * out->height;
}

struct run_of_colour {
    rgb colour;
    int first, length;
};

// The runs of equal colour down one column of the screenshot.
std::vector<run_of_colour> runs_down(const screenshot &s, int x) {
    std::vector<run_of_colour> runs;
    for (int y = 0; y < s.height; ++y) {
        rgb c = s.at(x, y);
        if (runs.empty() || !(runs.back().colour == c))
            runs.push_back({c, y, 1});
        else
            ++runs.back().length;
    }
    return runs;
}

TEST(WindowRaster, BorderBandsBesideTheirPictureLines) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: run under xvfb-run";
    if (std::system("import -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's import is not installed";
    temp_dir dir;
    screenshot shot;
    bool taken = false;
    std::thread player([&] {
        // The demo's set-up and the start-up's speed measurement, then a few frames.
        pc_picture picture;
        for (int waited = 0; waited < 1000; ++waited) {
            pc_read_published(&picture);
            if (picture.generation > 120) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // shown at the refresh
        taken = take_screenshot(dir, &shot);
        push_sdl_quit();
    });
    host_options opts;
    opts.scale = 2;
    char arg0[] = "corvale", arg1[] = "roms/demo.sms";
    char *argv[] = {arg0, arg1, nullptr};
    EXPECT_EQ(run_window(opts, 2, argv), 0);
    player.join();
    ASSERT_TRUE(taken);

    // The leftmost column that shows the middle band's blue lies in the face's left border.
    int left = -1;
    for (int x = 0; x < shot.width && left < 0; ++x)
        for (int y = 0; y < shot.height; ++y)
            if (shot.at(x, y) == BLUE) {
                left = x;
                break;
            }
    ASSERT_GE(left, 0) << "no blue band on the screen";

    // Down that column: black (above the picture and beside lines 0-71), blue beside lines
    // 72-143, dark red beside lines 144-191 and below the picture. The picture is 200 host rows
    // on 90% of the face's height: each band is its lines' share of the picture's height.
    std::vector<run_of_colour> runs = runs_down(shot, left);
    size_t blue = 0;
    while (blue < runs.size() && !(runs[blue].colour == BLUE))
        ++blue;
    ASSERT_LT(blue + 1, runs.size());
    ASSERT_GT(blue, 0u);
    const run_of_colour &above = runs[blue - 1], &middle = runs[blue], &below = runs[blue + 1];
    EXPECT_EQ(above.colour, BLACK);
    EXPECT_EQ(below.colour, DARK_RED);
    const double picture_height = 240 * opts.scale; // 4:3 face of 320N x 240N
    const double row = picture_height / 200;
    EXPECT_NEAR(middle.length, 72 * row, 2.0);
    EXPECT_GE(above.length, static_cast<int>(76 * row) - 2);
    EXPECT_GE(below.length, static_cast<int>(52 * row) - 2);
}

} // namespace
