// Whole images played with scripted keys on the headless PC: the key bytes go through vector 9
// into the keyboard handler, and the game's pictures show that it reacted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "core/machine.h"
#include "core/settings.h"
#include "host/front_end.h"
#include "support/rom_boot.h"
#include "z80/z80.h"

namespace {

const char *const VG_FIGHTER = "../shared/roms/sms/homebrew/vg-fighter.sms";
const char *const ZOOPEMUP = "../shared/roms/gg/homebrew/zoopemup.gg";
const char *const DEMO = "roms/demo.sms";

// The host screen holds the 256 x 192 Master System picture at column 32, row 4.
constexpr int PICTURE_X = 32, PICTURE_Y = 4;

struct box {
    int count = 0;
    int x0 = 9999, x1 = -1, y0 = 9999, y1 = -1;
};

class ScriptedKeysTest : public ::testing::Test {
  protected:
    void TearDown() override { rom_boot_end(); }

    static void play(const char *image, long frames, const std::string &keys) {
        rom_boot_options options;
        options.frames = frames;
        options.keys = keys;
        ASSERT_TRUE(rom_boot_run(image, options)) << image;
        pc_read_published(&picture);
        ASSERT_GT(picture.generation, 0u);
    }
    // Where the host pixels of palette indices [low, high] lie within picture lines
    // [first_line, last_line], in picture coordinates.
    static box find(uint8_t low, uint8_t high, int first_line, int last_line) {
        box b;
        for (int line = first_line; line <= last_line; ++line)
            for (int x = 0; x < 256; ++x) {
                const uint8_t p = picture.pixels[(line + PICTURE_Y) * 320 + PICTURE_X + x];
                if (p < low || p > high) continue;
                ++b.count;
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, line);
                b.y1 = std::max(b.y1, line);
            }
        return b;
    }
    static pc_picture picture;
};

pc_picture ScriptedKeysTest::picture;

// vg-fighter: at frame 260 the player's ship is the only sprite in the lower half of the
// picture, a 16 x 16 block near the middle (sprites use colour entries 16-31). Holding the
// grey cursor keys from frame 100 to 250 moves it to the side, or up out of that half.
TEST_F(ScriptedKeysTest, VgFighterShipFollowsTheCursorKeys) {
    play(VG_FIGHTER, 260, "");
    const box rest = find(16, 31, 96, 191);
    ASSERT_GT(rest.count, 0);
    EXPECT_LE(rest.x1 - rest.x0, 16);
    EXPECT_GT(rest.x0, 64);
    EXPECT_LT(rest.x1, 192);

    play(VG_FIGHTER, 260, "100-250:right");
    const box right = find(16, 31, 96, 191);
    ASSERT_GT(right.count, 0);
    EXPECT_GT(right.x0, rest.x1);
    EXPECT_EQ(right.y0, rest.y0);

    play(VG_FIGHTER, 260, "100-250:left");
    const box left = find(16, 31, 96, 191);
    ASSERT_GT(left.count, 0);
    EXPECT_LT(left.x1, rest.x0);
    EXPECT_EQ(left.y0, rest.y0);

    play(VG_FIGHTER, 260, "100-250:up");
    EXPECT_EQ(find(16, 31, 96, 191).count, 0);
    EXPECT_GT(find(16, 31, 0, 95).count, rest.count); // the ship among the enemies up there
}

// Zoop'em up (Game Gear): the credits page, white text on black (two colour entries), stays
// until Start is pressed; the space bar is Start on a Game Gear image, and the title with its
// many-coloured logo follows.
TEST_F(ScriptedKeysTest, ZoopemupStartLeavesTheCredits) {
    auto colours = [] {
        std::set<uint8_t> used;
        for (int i = 0; i < 320 * 200; ++i)
            if (picture.pixels[i] < 32) used.insert(picture.pixels[i]);
        return used.size();
    };
    play(ZOOPEMUP, 400, "");
    EXPECT_LE(colours(), 2u);
    play(ZOOPEMUP, 400, "250:space");
    EXPECT_GE(colours(), 8u);
}

// The demo cartridge keeps what it saw in RAM: the last byte read from port 0xDC at 0xC005,
// the ship's x at 0xC006 (120 at the start, two pixels a frame while right is held), the frame
// count at 0xC000 and 1 at 0xC003 while paused. The pause button freezes the frame count, a
// second press lets it run on.
TEST_F(ScriptedKeysTest, DemoShipButtonAndPause) {
    auto frame_count = [] { return z80_read_byte(0xC000) | z80_read_byte(0xC001) << 8; };
    play(DEMO, 200, "");
    const int frames_run = frame_count();
    EXPECT_GT(frames_run, 150);
    EXPECT_EQ(z80_read_byte(0xC003), 0);
    EXPECT_EQ(z80_read_byte(0xC005), 0xFF);
    EXPECT_EQ(z80_read_byte(0xC006), 120);

    play(DEMO, 200, "100-110:right 150-250:alt");
    EXPECT_EQ(z80_read_byte(0xC005), 0xEF); // button 1 still held, nothing else
    EXPECT_GE(z80_read_byte(0xC006), 136);  // about ten frames to the right
    EXPECT_LE(z80_read_byte(0xC006), 144);

    play(DEMO, 200, "100:space");
    EXPECT_EQ(z80_read_byte(0xC003), 1);
    EXPECT_LT(frame_count() + 90, frames_run);

    play(DEMO, 200, "100:space 150:space");
    EXPECT_EQ(z80_read_byte(0xC003), 0);
    EXPECT_LT(frame_count() + 40, frames_run);
    EXPECT_GT(frame_count() + 60, frames_run);
}

// A program that only waits, interrupts off, in HALT: F10 still stops the interpreter (at the
// end of its scan line) with the quit prompt's request, long before the frame limit would.
TEST_F(ScriptedKeysTest, F10StopsAHaltedProcessor) {
    char dir[] = "/tmp/corvale-keys-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string image = std::string(dir) + "/halt.sms";
    std::FILE *f = std::fopen(image.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    static uint8_t rom[ROM_PAGE_SIZE];
    rom[0] = 0xF3; // DI
    rom[1] = 0x76; // HALT
    std::fwrite(rom, 1, sizeof rom, f);
    std::fclose(f);

    rom_boot_options options;
    options.frames = 100;
    options.keys = "5:f10";
    const bool ran = rom_boot_run(image.c_str(), options);
    std::remove(image.c_str());
    std::remove(dir);
    ASSERT_TRUE(ran);
    EXPECT_EQ(run_state, RUN_QUIT_PROMPT);
    EXPECT_EQ(z80_state.halted & 1, 1);
    EXPECT_LT(pc_frame_count(), 10u);
}

} // namespace
