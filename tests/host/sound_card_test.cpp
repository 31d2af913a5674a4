// The sound card's DAC as the program reaches it through its ports and memory: frames queued
// after a start sound one after the other from the play position of the start, mixed in at
// their sample; the headless renderer waits for frames still owed; a card of another rate than
// the output is converted; and the window's renderer places the frames where the WAV path does.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/front_end.h"
#include "host/pc.h"
#include "host/pc_internal.h"
#include "support/window_audio.h"

namespace {

constexpr double Z80_HZ = 3579545.0;

void write_rate(uint32_t rate) {
    for (int i = 0; i < 3; ++i)
        outb(static_cast<uint16_t>(PC_PORT_DAC_RATE + i), static_cast<uint8_t>(rate >> (8 * i)));
}

uint32_t read_position() {
    uint32_t p = inb(PC_PORT_DAC_POSITION);
    for (int i = 1; i < 4; ++i)
        p |= static_cast<uint32_t>(inb(static_cast<uint16_t>(PC_PORT_DAC_POSITION + i))) << (8 * i);
    return p;
}

// Puts frames into the card's memory from `at` on and queues them.
void queue(uint32_t at, const std::vector<int16_t> &frames) {
    int16_t *memory = dac_memory();
    size_t n = frames.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        memory[2 * ((at + i) % PC_DAC_MEMORY_FRAMES)] = frames[2 * i];
        memory[2 * ((at + i) % PC_DAC_MEMORY_FRAMES) + 1] = frames[2 * i + 1];
    }
    outb(PC_PORT_DAC_COUNT, static_cast<uint8_t>(n));
    outb(PC_PORT_DAC_COUNT + 1, static_cast<uint8_t>(n >> 8));
}

void lines(int n) {
    for (int i = 0; i < n; ++i)
        host_scanline();
}

host_options headless_no_opl() {
    host_options opts;
    opts.headless = true;
    opts.no_audio = true; // no OPL chip: the DAC alone
    return opts;
}

} // namespace

// The play position counts the card's frames of emulated time; frames queued after a start come
// out from the output sample of that moment on, left and right as written.
TEST(SoundCard, QueuedFramesSoundFromTheStart) {
    pc_init(headless_no_opl());
    pc_audio_capture_start(44100);
    write_rate(44100);
    lines(1000);
    const uint32_t start = read_position();
    EXPECT_EQ(start, static_cast<uint32_t>(1000 * 228 * 44100ull / 3579545));
    outb(PC_PORT_DAC_CONTROL, PC_DAC_PLAY);
    std::vector<int16_t> frames;
    for (int i = 0; i < 300; ++i) {
        frames.push_back(static_cast<int16_t>(100 + i));
        frames.push_back(static_cast<int16_t>(-100 - i));
    }
    queue(0, frames);
    lines(400);
    outb(PC_PORT_DAC_CONTROL, 0);
    lines(200);
    pc_audio_capture_finish();
    const std::vector<int16_t> &out = pc_audio_captured();
    ASSERT_GE(out.size(), 2 * (start + 400u));
    EXPECT_EQ(out[2 * (start - 1)], 0);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(out[2 * (start + i)], 100 + i) << i;
        ASSERT_EQ(out[2 * (start + i) + 1], -100 - i) << i;
    }
    EXPECT_EQ(out[2 * (start + 300)], 0); // nothing queued after them: silence
    pc_shutdown();
}

// Headless, the renderer does not run past the frames a playing card still owes (they come at
// the end of the program's frame), so a late hand-over still lands where it belongs.
TEST(SoundCard, HeadlessRendererWaitsForOwedFrames) {
    pc_init(headless_no_opl());
    pc_audio_capture_start(44100);
    write_rate(44100);
    outb(PC_PORT_DAC_CONTROL, PC_DAC_PLAY);
    lines(311); // a frame passes with nothing queued yet
    EXPECT_TRUE(pc_audio_captured().empty());
    const size_t due = static_cast<size_t>(311 * 228 * 44100.0 / Z80_HZ);
    queue(0, std::vector<int16_t>(2 * due, 1000));
    const std::vector<int16_t> &out = pc_audio_captured();
    ASSERT_EQ(out.size(), 2 * due);
    EXPECT_EQ(out.front(), 1000);
    EXPECT_EQ(out.back(), 1000);
    pc_shutdown();
}

// A card at 22,050 Hz mixed into 44,100 Hz: a 1 kHz sine stays a 1 kHz sine of the same
// strength, with what the conversion adds at least 40 dB down.
TEST(SoundCard, OtherRateIsConverted) {
    pc_init(headless_no_opl());
    pc_audio_capture_start(44100);
    write_rate(22050);
    outb(PC_PORT_DAC_CONTROL, PC_DAC_PLAY);
    std::vector<int16_t> frames;
    for (int i = 0; i < 22050; ++i) {
        int16_t v =
            static_cast<int16_t>(std::lrint(10000 * std::sin(2 * M_PI * 1000 * i / 22050.0)));
        frames.push_back(v);
        frames.push_back(v);
    }
    for (size_t at = 0; at < frames.size(); at += 2 * 4096) {
        std::vector<int16_t> part(frames.begin() + at,
                                  frames.begin() + std::min(frames.size(), at + 2 * 4096));
        queue(static_cast<uint32_t>(at / 2), part);
    }
    lines(static_cast<int>(1.0 * Z80_HZ / 228) + 10);
    pc_audio_capture_finish();
    const std::vector<int16_t> &out = pc_audio_captured();
    ASSERT_GE(out.size(), 2u * 40000);
    // The sine against the rest, over samples 4000-36000 (away from the stream's ends).
    double sine_c = 0, sine_s = 0, total = 0;
    const int from = 4000, n = 32000;
    for (int i = from; i < from + n; ++i) {
        double v = out[2 * i];
        sine_c += v * std::cos(2 * M_PI * 1000 * i / 44100.0);
        sine_s += v * std::sin(2 * M_PI * 1000 * i / 44100.0);
        total += v * v;
    }
    const double amplitude = 2 * std::hypot(sine_c, sine_s) / n;
    const double rest = total / n - amplitude * amplitude / 2;
    EXPECT_NEAR(amplitude, 10000, 100);
    EXPECT_LT(10 * std::log10(std::max(rest, 1e-9) / (amplitude * amplitude / 2)), -40);
    pc_shutdown();
}

// The window's audio callback, a fixed latency behind the program, takes the frames from a queue:
// it plays them at the samples the WAV path puts them at.
TEST(SoundCard, WindowRendererPlacesFramesWhereTheWavPathDoes) {
    constexpr int RATE = 48000, FRAMES = 12;
    const double per_frame = 311 * 228.0 * RATE / Z80_HZ;
    auto play = [per_frame](auto frame_done) {
        write_rate(48000);
        outb(PC_PORT_DAC_CONTROL, PC_DAC_PLAY);
        uint32_t at = 0;
        double owed = 0;
        for (int frame = 0; frame < FRAMES; ++frame) {
            lines(311);
            owed += per_frame;
            std::vector<int16_t> part;
            for (; at < static_cast<uint32_t>(owed); ++at) {
                part.push_back(static_cast<int16_t>((at * 37) % 20000 - 10000));
                part.push_back(static_cast<int16_t>((at * 11) % 20000 - 10000));
            }
            queue(at - static_cast<uint32_t>(part.size() / 2), part);
            frame_done();
        }
    };
    pc_init(headless_no_opl());
    pc_audio_capture_start(RATE);
    play([] {});
    std::vector<int16_t> wav = pc_audio_captured();

    pc_init(headless_no_opl());
    const std::vector<int16_t> played = rendered_by_the_window(RATE, per_frame, play);
    pc_shutdown();
    ASSERT_GT(played.size(), size_t(2 * 8 * per_frame));
    const size_t compared = std::min(played.size(), wav.size());
    EXPECT_EQ(differing_samples(played, wav), 0u) << "of " << compared;
}
