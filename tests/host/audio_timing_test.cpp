// The window's sound renderer against the headless one: a burst of OPL volume writes spaced
// within frames, as a game playing samples by rapid volume writes makes them, lands at the same
// samples in both, the window's audio callback standing in for a fake audio device.
#include <gtest/gtest.h>

#include <vector>

#include "host/front_end.h"
#include "host/pc.h"
#include "host/pc_internal.h"
#include "support/window_audio.h"

namespace {

constexpr int RATE = 48000;
constexpr int LINES_PER_FRAME = 311;
constexpr int FRAMES = 12;
// Samples in one emulated frame at this rate: 311 x 228 T-states at 3,579,545 Hz.
constexpr double SAMPLES_PER_FRAME = LINES_PER_FRAME * 228.0 * RATE / 3579545.0;

void opl(uint8_t reg, uint8_t value) {
    outb(PC_PORT_OPL_INDEX, reg);
    outb(PC_PORT_OPL_DATA, value);
}

// A sustained tone on channel 0 whose carrier's level is written every 8 scan lines, louder and
// softer in turn: the writes are what the sound of each scan line depends on. After each frame
// `frame_done` runs, as the end of a frame does in the program.
template <typename FrameDone> void play_volume_burst(FrameDone frame_done) {
    opl(0x20, 0x01); // modulator: multiple 1
    opl(0x23, 0x01); // carrier: multiple 1
    opl(0x40, 0x3F); // modulator silent
    opl(0x60, 0xF0); // fast attack
    opl(0x63, 0xF0);
    opl(0x80, 0x00); // full sustain
    opl(0x83, 0x00);
    opl(0xC0, 0x31); // both speakers, additive
    opl(0xA0, 0x41);
    opl(0xB0, 0x32); // key on, block 4
    for (int frame = 0; frame < FRAMES; ++frame) {
        for (int line = 0; line < LINES_PER_FRAME; ++line) {
            if (line % 8 == 0) opl(0x43, (line / 8) % 2 ? 0x00 : 0x30);
            host_scanline();
        }
        frame_done();
    }
}

TEST(AudioTiming, WindowRendererPlacesWritesWhereTheWavPathDoes) {
    host_options opts;
    opts.headless = true;
    pc_init(opts);
    pc_audio_capture_start(RATE);
    play_volume_burst([] {});
    std::vector<int16_t> wav = pc_audio_captured();
    ASSERT_GE(wav.size(), size_t(2 * (FRAMES - 1) * SAMPLES_PER_FRAME));

    pc_init(opts);
    const std::vector<int16_t> played = rendered_by_the_window(
        RATE, SAMPLES_PER_FRAME, [](auto frame_end) { play_volume_burst(frame_end); });
    pc_shutdown();

    // The callback starts two frames behind the program, at the program's start: sample 0.
    ASSERT_GT(played.size(), size_t(2 * 8 * SAMPLES_PER_FRAME));
    const size_t compared = std::min(played.size(), wav.size());
    EXPECT_EQ(differing_samples(played, wav), 0u) << "of " << compared;

    // The writes shape the sound within each frame: the level changes every 8 lines, about 24
    // samples, so a window a few lines long sees both levels. Had every write of a frame landed
    // at the start of a buffer, the frame would hold one level.
    int loud_windows = 0, soft_windows = 0;
    for (size_t start = RATE / 10 * 2; start + 40 < compared; start += 24) {
        int peak = 0;
        for (size_t i = start; i < start + 24; i += 2)
            peak = std::max(peak, std::abs(int(played[i])));
        (peak > 3000 ? loud_windows : soft_windows) += 1;
    }
    EXPECT_GT(loud_windows, 20);
    EXPECT_GT(soft_windows, 20);
}

} // namespace
