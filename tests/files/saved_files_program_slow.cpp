// The saving screens in whole-program runs on the headless PC, driven by key scripts as a
// player would press the keys: F6 and a typed name save a snapshot, F7 and the browser load
// it, F2 and a typed name write a screen dump, and F3 and a typed code poke the game's RAM.
// The demo cartridge keeps its frame count at RAM 0xC000 and its ship's x at 0xC006; the ship
// starts at x = 120 and moves two pixels a frame right while the right arrow is held, up to 232.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/program_run.h"
#include "support/key_script_text.h"

namespace {

constexpr uint16_t FRAME_COUNT = 0x0000; // offsets in RAM_C000
constexpr uint16_t SHIP_X = 0x0006;
constexpr int SHIP_START_X = 120;
constexpr int SHIP_RIGHT_LIMIT = 232;
constexpr uint16_t SPRITE_X_TABLE = 0x3F80; // x of sprite 0, the ship's upper left quarter

struct program_run {
    int status = -1;
    std::string out;
};

// Runs the program from dir (so the save and load screens start there) on a copy of the demo
// cartridge in dir, to the frame limit.
program_run run_demo_in(const temp_dir &dir, const std::string &keys, long frames) {
    if (!dir.exists("demo.sms")) std::filesystem::copy_file("roms/demo.sms", dir.path("demo.sms"));
    host_options opts;
    opts.frames = frames;
    opts.keys = keys;
    program_run run;
    in_folder current(dir.path(""));
    run.status = run_headless_program({"corvale", "demo.sms"}, opts, &run.out);
    pc_shutdown();
    run_state = RUN_EMULATE; // the program ended with 10: the next run starts afresh
    return run;
}

uint16_t word_at(const std::vector<uint8_t> &bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The game's RAM and the VRAM as a Master System snapshot holds them: 129 bytes of header,
// ports, sound and VDP registers, then the 8 KB of RAM and the 16 KB of VRAM.
struct snapshot_memory {
    std::vector<uint8_t> ram, vram;
};
snapshot_memory memory_of(const std::vector<uint8_t> &snap) {
    EXPECT_EQ(snap.size(), 57534u);
    EXPECT_EQ(std::memcmp(snap.data(), "V8E SNAP", 8), 0);
    if (snap.size() != 57534u) return {std::vector<uint8_t>(8192), std::vector<uint8_t>(16384)};
    auto ram = snap.begin() + 129;
    return {std::vector<uint8_t>(ram, ram + 8192),
            std::vector<uint8_t>(ram + 8192, ram + 8192 + 16384)};
}

// Keys that save a snapshot under the name from the given frame on: F6, the name, Enter.
std::string save_snapshot_keys(const std::string &name, int from) {
    return key_at(from, "f6") + typed(name, from + 10) +
           key_at(from + 12 + 2 * static_cast<int>(name.size()), "return");
}

// Start-up spends about 60 frames on the speed measurement: every script starts at 100.
// The second snapshot, taken at the end, shows the machine the program ended with.
TEST(SavedFilesProgram, F6SavesASnapshotThatF7LoadsBack) {
    temp_dir dir;
    // Saved at frame 100 with the ship at rest; then the ship is moved right for 100 frames,
    // and at 400 the snapshot is chosen in the browser ("s" finds it) and loaded.
    std::string keys = save_snapshot_keys("snap1", 100) + " 200-300:right" +
                       " 400:f7 410:s 420:return" + save_snapshot_keys("after", 440);
    program_run run = run_demo_in(dir, keys, 500);
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(dir.exists("snap1.msd")) << run.out;
    ASSERT_TRUE(dir.exists("after.msd")) << run.out;
    snapshot_memory saved = memory_of(dir.read("snap1.msd"));
    snapshot_memory after = memory_of(dir.read("after.msd"));
    uint16_t saved_frame = word_at(saved.ram, FRAME_COUNT);
    EXPECT_EQ(saved.ram[SHIP_X], SHIP_START_X);
    EXPECT_GT(saved_frame, 0);

    // After the load the game went on from the snapshot: its ship back at rest, its frame
    // count a few frames past the saved one (not 300 frames on).
    EXPECT_EQ(after.ram[SHIP_X], SHIP_START_X) << run.out;
    uint16_t frame_after = word_at(after.ram, FRAME_COUNT);
    EXPECT_GE(frame_after, saved_frame);
    EXPECT_LT(frame_after, saved_frame + 60);
}

TEST(SavedFilesProgram, F2WritesTheScreenDumpUnderTheTypedName) {
    temp_dir dir;
    program_run run = run_demo_in(dir, "100:f2" + typed("shot", 110) + " 130:return", 200);
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(dir.exists("shot.pcx")) << run.out;
    std::vector<uint8_t> pcx = dir.read("shot.pcx");
    // A 256-colour PCX: manufacturer 10, run-length encoded, 8 bits a pixel, 320 x 200, and
    // its palette at the end behind the byte 12.
    ASSERT_GT(pcx.size(), 128u + 769u);
    EXPECT_EQ(pcx[0], 10);
    EXPECT_EQ(pcx[2], 1);
    EXPECT_EQ(pcx[3], 8);
    EXPECT_EQ(word_at(pcx, 8), 319);
    EXPECT_EQ(word_at(pcx, 10), 199);
    EXPECT_EQ(pcx[pcx.size() - 769], 12);
}

// The code 00C0-0640 pokes 0x40 into the ship's x at the end of every frame: holding the right
// arrow for 100 frames leaves the ship, and its sprite, where the code puts it. Without the
// code the same keys take it to the right edge.
TEST(SavedFilesProgram, F3CodeHoldsTheGameRamAtItsValueEveryFrame) {
    struct code_case {
        const char *name;
        std::string keys;
        int ship_x;
    };
    // In the code screen Enter opens the entry window on "0000-0000": nine backspaces
    // clear it, the code is typed, Enter stores and switches it on, Escape leaves.
    std::string clear_entry;
    for (int n = 0; n < 9; ++n)
        clear_entry += key_at(110 + 2 * n, "backspace");
    const code_case cases[] = {
        {"with the code",
         "100:f3 106:return" + clear_entry + typed("00c00640", 130) + " 150:return 160:escape",
         0x40},
        {"without a code", "", SHIP_RIGHT_LIMIT},
    };
    for (const code_case &c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        program_run run =
            run_demo_in(dir, c.keys + " 200-300:right" + save_snapshot_keys("end", 350), 420);
        EXPECT_EQ(run.status, 0);
        ASSERT_TRUE(dir.exists("end.msd")) << run.out;
        snapshot_memory end = memory_of(dir.read("end.msd"));
        EXPECT_EQ(end.ram[SHIP_X], c.ship_x) << run.out;
        EXPECT_EQ(end.vram[SPRITE_X_TABLE], c.ship_x);
    }
}

} // namespace
