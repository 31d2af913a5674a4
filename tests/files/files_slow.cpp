// Saved files with real cartridge images: a snapshot taken while a game runs and loaded into a
// fresh run of the same image carries on to the same pictures, and a screen dump opens in an
// independent reader (ImageMagick) with the pixels and colours the front end shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <cstring>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/temp_dir.h"
#include "files/pcx.h"
#include "files/snapshot.h"
#include "host/front_end.h"
#include "host/pc_internal.h"
#include "screens/par.h"
#include "support/image_boot.h"
#include "support/rom_boot.h"
#include "video/display.h"
#include "video/render.h"
#include "video/vdp.h"
#include "z80/z80.h"

namespace {

// Runs the booted image on until the front end has counted this many frames in all.
pc_picture run_until(uint64_t frames) {
    pc_core.frame_limit = static_cast<long>(frames);
    pc_quit.store(false);
    run_image_frames();
    pc_picture picture;
    pc_read_published(&picture);
    return picture;
}

// What the run loop does after a successful snapshot load (the F7 action).
void complete_snapshot_load() {
    z80_state.halted = 0;
    par_clear();
    gg_mode = gg_cart;
    build_scr_line();
    decode_all_rows();
}

// The same picture as a viewer sees it: every pixel's colour, and the border's. (Host colours
// no pixel uses may differ: a snapshot load sets all 32 from the colour RAM, while a game that
// never wrote an entry leaves the fixed colour start-up put there.)
bool same_picture(const pc_picture &a, const pc_picture &b) {
    std::vector<uint8_t> rgb_a(64000 * 3), rgb_b(64000 * 3);
    pc_picture_rgb(a, rgb_a.data());
    pc_picture_rgb(b, rgb_b.data());
    return rgb_a == rgb_b && std::memcmp(a.dac[a.overscan], b.dac[b.overscan], 3) == 0;
}

struct round_trip_case {
    const char *image;
    const char *keys_before; // the first run's keys before the save, all released by then
    uint64_t save_at;        // frame of the save in the first run
    uint64_t load_at;        // frame of the load in the second run
    const char *key_after;   // a key held from 20 to 80 frames after the save or the load
    uint64_t after;          // frames compared after the save or the load
};

std::string key_after(const round_trip_case &c, uint64_t from) {
    if (!c.key_after[0]) return "";
    return std::to_string(from + 20) + "-" + std::to_string(from + 80) + ":" + c.key_after;
}

// Runs the image to the save, saves, runs on and keeps each picture; then runs it again to
// a point elsewhere in the game, loads the snapshot and compares each picture with the first
// run's at the same distance. With hand_over the data port's moving addresses, which the file
// does not hold (it rebuilds them from the control pair), are carried from the first run.
// Returns, frame by frame, whether the pictures are the same.
std::vector<bool> round_trip(const round_trip_case &c, bool hand_over) {
    std::vector<bool> same;
    temp_dir dir;
    rom_boot_options options;
    options.frames = static_cast<long>(c.save_at);
    options.keys = std::string(c.keys_before) + " " + key_after(c, c.save_at);
    EXPECT_TRUE(rom_boot_run(c.image, options));
    pc_picture at_save;
    pc_read_published(&at_save);
    std::snprintf(work_path, sizeof work_path, "%s", dir.path("game").c_str());
    EXPECT_EQ(save_snapshot(), 1);
    const std::string snapshot(work_path);
    const uint16_t write_addr = vdp_write_addr, read_addr = vdp_read_addr;
    std::vector<pc_picture> first;
    int changes = 0;
    for (uint64_t f = 1; f <= c.after; ++f) {
        first.push_back(run_until(c.save_at + f));
        if (f > 1) changes += !same_picture(first[f - 2], first[f - 1]);
    }
    EXPECT_GT(changes, 20) << "the game moves: the pictures say something";
    rom_boot_end();

    options.frames = static_cast<long>(c.load_at);
    options.keys = key_after(c, c.load_at);
    EXPECT_TRUE(rom_boot_run(c.image, options));
    pc_picture at_load;
    pc_read_published(&at_load);
    EXPECT_FALSE(same_picture(at_save, at_load)) << "the second run stands elsewhere";
    std::snprintf(work_path, sizeof work_path, "%s", snapshot.c_str());
    EXPECT_EQ(load_snapshot(), 0);
    complete_snapshot_load();
    if (hand_over) {
        vdp_write_addr = write_addr;
        vdp_read_addr = read_addr;
    }
    for (uint64_t f = 1; f <= c.after; ++f)
        same.push_back(same_picture(first[f - 1], run_until(c.load_at + f)));
    rom_boot_end();
    return same;
}

// The snapshot is taken, and loaded, at the end of a frame, where the processor is not halted
// (the frame's interrupt came on its last line), hscroll_pending and status_latch are unused
// (line-interrupt method 0) and every key is up: of what the file leaves out, only two things
// can differ. cycles_left, a few T-states of the last line's overdraw, shows in none of these
// pictures. The data port's addresses do: a game caught between its set-up and its last data
// byte (blockhead, writing the sprite table at 0x3F0F after setting up 0x3F00) goes on from
// the set-up address the control pair rebuilds, and its first frame after the load shows
// sprites from the misplaced bytes; the next frame's set-up puts it right. With those two
// addresses carried over, every frame is the same.
TEST(SnapshotRoundTrip, LoadedSnapshotCarriesOnToTheSamePictures) {
    const round_trip_case cases[] = {
        {"../shared/roms/sms/homebrew/vg-fighter.sms", "", 200, 40, "right", 200},
        {"../shared/roms/sms/homebrew/blockhead.sms", "", 250, 60, "", 200},
        {"../shared/roms/gg/homebrew/zoopemup.gg", "250:space 330:space", 420, 100, "left", 200},
        {"../shared/roms/gg/homebrew/nibbles.gg", "150:space 250:space", 350, 50, "", 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.image);
        const std::vector<bool> loaded = round_trip(c, false);
        ASSERT_EQ(loaded.size(), c.after);
        for (uint64_t f = 2; f <= c.after; ++f)
            ASSERT_TRUE(loaded[f - 1]) << "frame " << f << " after the load";

        const std::vector<bool> handed_over = round_trip(c, true);
        ASSERT_EQ(handed_over.size(), c.after);
        for (uint64_t f = 1; f <= c.after; ++f)
            ASSERT_TRUE(handed_over[f - 1]) << "frame " << f << " with the addresses carried";
    }
}

// An independent reader: ImageMagick's convert, when it is installed.
bool imagemagick_present() {
    return std::system("convert -version 2>/dev/null | grep -q ImageMagick") == 0;
}

// A title picture, still at the frame's end, dumped and read back by ImageMagick: every pixel
// has the colour the front end shows there, the DAC's 6-bit components widened the same way
// (31 -> 125) in the file's palette as on the monitor.
TEST(PcxDump, ImageMagickReadsThePictureTheFrontEndShows) {
    if (!imagemagick_present()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    struct dump_case {
        const char *image;
        long frames;
        size_t least_colours; // the picture has something to get wrong
    };
    const dump_case cases[] = {
        {"../shared/roms/sms/homebrew/KunKun__KokoKun.sms", 200, 6},
        {"../shared/roms/gg/homebrew/nibbles.gg", 100, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.image);
        temp_dir dir;
        rom_boot_options options;
        options.frames = c.frames;
        ASSERT_TRUE(rom_boot_run(c.image, options));
        pc_picture shown;
        pc_read_published(&shown);
        pcx_keep_shown_picture(); // as the run loop does when the game stops for F2
        std::snprintf(work_path, sizeof work_path, "%s", dir.path("title").c_str());
        ASSERT_EQ(pcx_save(), 1);
        rom_boot_end();

        const std::string command = "convert '" + dir.path("title.pcx") +
                                    "' -depth 8 'rgb:" + dir.path("title.rgb") + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<uint8_t> read = dir.read("title.rgb");
        ASSERT_EQ(read.size(), 64000u * 3);
        std::vector<uint8_t> front_end(64000 * 3);
        pc_picture_rgb(shown, front_end.data());
        std::set<uint32_t> colours;
        for (int i = 0; i < 64000; ++i) {
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(read[3 * i + k], front_end[3 * i + k]) << "pixel " << i;
            colours.insert(read[3 * i] << 16 | read[3 * i + 1] << 8 | read[3 * i + 2]);
        }
        EXPECT_GE(colours.size(), c.least_colours);
    }
}

} // namespace
