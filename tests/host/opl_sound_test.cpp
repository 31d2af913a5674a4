// The FM chip behind ports 0x388-0x38B: the classic timer detection, timer and status details,
// and the synthesised sound (an OPL tone and the speaker's square wave at the right pitch).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/front_end.h"
#include "host/pc.h"

namespace {

void opl_write(uint8_t reg, uint8_t value, int reads_after_index = 0, int reads_after_data = 0) {
    outb(PC_PORT_OPL_INDEX, reg);
    for (int i = 0; i < reads_after_index; ++i)
        inb(PC_PORT_OPL_INDEX);
    outb(PC_PORT_OPL_DATA, value);
    for (int i = 0; i < reads_after_data; ++i)
        inb(PC_PORT_OPL_INDEX);
}

// The detection sequence a DOS program runs: reset both timers, read the status, start timer 1
// at 0xFF, wait 200 status reads, read the status again, reset. Found when the first status is 0
// and the second 0xC0 (IRQ and timer 1 flags).
bool detect_opl(int reads_after_index, int reads_after_data) {
    auto w = [&](uint8_t r, uint8_t v) { opl_write(r, v, reads_after_index, reads_after_data); };
    w(0x01, 0x00);
    w(0x04, 0x60);
    w(0x04, 0x80);
    uint8_t first = inb(PC_PORT_OPL_INDEX) & 0xE0;
    w(0x02, 0xFF);
    w(0x04, 0x21);
    for (int i = 0; i < 200; ++i)
        inb(PC_PORT_OPL_INDEX);
    uint8_t second = inb(PC_PORT_OPL_INDEX) & 0xE0;
    w(0x04, 0x60);
    w(0x04, 0x80);
    return first == 0 && second == 0xC0;
}

struct detection_case {
    bool no_audio;
    int reads_index, reads_data; // the "fast", "slow" and "medium" access timings
    bool found;
};

TEST(HostOplDevice, ClassicDetectionFindsTheChipUnlessAudioIsOff) {
    const detection_case cases[] = {
        {false, 0, 0, true}, {false, 6, 35, true}, {false, 2, 12, true},
        {true, 0, 0, false}, {true, 6, 35, false},
    };
    for (const auto &c : cases) {
        host_options opts;
        opts.headless = true;
        opts.no_audio = c.no_audio;
        pc_init(opts);
        EXPECT_EQ(detect_opl(c.reads_index, c.reads_data), c.found)
            << "no_audio=" << c.no_audio << " reads=" << c.reads_index << "/" << c.reads_data;
        if (c.no_audio) {
            EXPECT_EQ(inb(PC_PORT_OPL_INDEX), 0xFF);
        }
        pc_shutdown();
    }
}

TEST(HostOplDevice, TimersRunOnBusTimeAndHonourMasksAndReset) {
    host_options opts;
    opts.headless = true;
    pc_init(opts);
    // Timer 1 at preset 0xFE overflows after two counts of 80 us: 160 bus accesses.
    opl_write(0x02, 0xFE);
    opl_write(0x04, 0x01);
    int reads = 0;
    while ((inb(PC_PORT_OPL_INDEX) & 0x40) == 0 && reads < 1000)
        ++reads;
    EXPECT_GE(reads, 155);
    EXPECT_LE(reads, 162);
    EXPECT_EQ(inb(PC_PORT_OPL_INDEX) & 0xE0, 0xC0);
    // The flags stay until the IRQ reset, which clears them.
    opl_write(0x04, 0x80);
    EXPECT_EQ(inb(PC_PORT_OPL_INDEX) & 0xE0, 0x00);
    // The running timer reloads and overflows again 160 us later.
    for (int i = 0; i < 170; ++i)
        inb(PC_PORT_OPL_INDEX);
    EXPECT_EQ(inb(PC_PORT_OPL_INDEX) & 0xE0, 0xC0);
    opl_write(0x04, 0x80);
    // Timer 2 (320 us counts) running while masked never raises its flag.
    opl_write(0x03, 0xFF);
    opl_write(0x04, 0x22);
    for (int i = 0; i < 1000; ++i)
        inb(PC_PORT_OPL_INDEX);
    EXPECT_EQ(inb(PC_PORT_OPL_INDEX) & 0xE0, 0x00);
    // Unmasked it does, after 320 accesses.
    opl_write(0x04, 0x60);
    opl_write(0x04, 0x02);
    for (int i = 0; i < 330; ++i)
        inb(PC_PORT_OPL_INDEX);
    EXPECT_EQ(inb(PC_PORT_OPL_INDEX) & 0xE0, 0xA0);
    pc_shutdown();
}

TEST(HostOplDevice, WritesOfBothBanksReachTheRegistersInOrder) {
    host_options opts;
    opts.headless = true;
    pc_init(opts);
    pc_opl_log_enable(true);
    opl_write(0xA0, 0x41);
    outb(PC_PORT_OPL_INDEX2, 0x05);
    outb(PC_PORT_OPL_DATA2, 0x01);
    opl_write(0xB0, 0x31);
    const auto &log = pc_opl_log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].reg, 0xA0);
    EXPECT_EQ(log[0].value, 0x41);
    EXPECT_EQ(log[1].reg, 0x105);
    EXPECT_EQ(log[1].value, 0x01);
    EXPECT_EQ(log[2].reg, 0xB0);
    EXPECT_EQ(pc_opl_register(0x105), 0x01);
    EXPECT_EQ(pc_opl_register(0x05), 0x00);
    pc_shutdown();
}

// Frequency of the left channel by counting upward zero crossings, interpolated, over the
// stretch from the first crossing after skip to the last one.
double measure_frequency(const std::vector<int16_t> &stereo, int rate, size_t skip_frames) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = skip_frames + 1; i < stereo.size() / 2; ++i) {
        int a = stereo[2 * (i - 1)], b = stereo[2 * i];
        if (a < 0 && b >= 0) {
            double t = (i - 1) + (double)(-a) / (double)(b - a);
            if (first < 0) {
                first = t;
            } else {
                ++crossings;
            }
            last = t;
        }
    }
    if (crossings == 0) return 0;
    return crossings / ((last - first) / rate);
}

int peak(const std::vector<int16_t> &stereo, size_t from) {
    int p = 0;
    for (size_t i = from; i < stereo.size(); ++i)
        p = std::max(p, std::abs((int)stereo[i]));
    return p;
}

void run_scanlines(int n) {
    for (int i = 0; i < n; ++i)
        host_scanline();
}

constexpr int LINES_PER_SECOND = 3579545 / 228;

TEST(HostOplSound, ToneOnChannelZeroHasTheProgrammedPitch) {
    struct tone_case {
        int fnum, block;
    };
    // Pitch = F-number x 49716 Hz / 2^(20 - block), the chip's documented formula.
    const tone_case cases[] = {{577, 4}, {0x2AE, 3}, {0x16B, 5}};
    for (const auto &c : cases) {
        host_options opts;
        opts.headless = true;
        pc_init(opts);
        const int rate = 44100;
        pc_audio_capture_start(rate);
        opl_write(0x01, 0x20);
        opl_write(0x20, 0x01); // modulator: multiple 1
        opl_write(0x40, 0x3F); // modulator silent: the carrier is a pure sine
        opl_write(0x60, 0xF0);
        opl_write(0x80, 0x00);
        opl_write(0x23, 0x21); // carrier: sustaining, multiple 1
        opl_write(0x43, 0x00); // carrier loudest
        opl_write(0x63, 0xF0);
        opl_write(0x83, 0x00);
        opl_write(0xC0, 0x30); // FM connection, both outputs
        opl_write(0xA0, (uint8_t)(c.fnum & 0xFF));
        opl_write(0xB0, (uint8_t)(0x20 | c.block << 2 | c.fnum >> 8));
        run_scanlines(LINES_PER_SECOND);
        const auto &sound = pc_audio_captured();
        ASSERT_NEAR((double)sound.size(), 2.0 * rate, 20.0);
        double expected = c.fnum * 49716.0 / std::pow(2.0, 20 - c.block);
        double measured = measure_frequency(sound, rate, rate / 10);
        EXPECT_NEAR(measured, expected, expected * 0.01) << "fnum " << c.fnum;
        EXPECT_GT(peak(sound, sound.size() / 2), 2000);
        pc_shutdown();
    }
}

TEST(HostOplSound, WritesTakeEffectAtTheirScanLine) {
    host_options opts;
    opts.headless = true;
    pc_init(opts);
    const int rate = 44100;
    pc_audio_capture_start(rate);
    opl_write(0x20, 0x01);
    opl_write(0x40, 0x3F);
    opl_write(0x23, 0x21);
    opl_write(0x43, 0x00);
    opl_write(0x63, 0xF0);
    opl_write(0xC0, 0x30);
    opl_write(0xA0, 0x41);
    run_scanlines(LINES_PER_SECOND / 2); // half a second of silence: not yet keyed on
    opl_write(0xB0, 0x32);
    run_scanlines(LINES_PER_SECOND / 2);
    const auto &sound = pc_audio_captured();
    std::vector<int16_t> first(sound.begin(), sound.begin() + rate * 2 / 2 - 200);
    EXPECT_LT(peak(first, 0), 50);
    EXPECT_GT(peak(sound, rate + 2000), 2000);
    pc_shutdown();
}

TEST(HostSpeakerSound, SquareWaveFollowsChannelTwoAndTheGate) {
    host_options opts;
    opts.headless = true;
    opts.no_audio = true;
    pc_init(opts);
    const int rate = 44100;
    pc_audio_capture_start(rate);
    // 1193182 / 2712 = 440 Hz, square wave on channel 2, then the gate opened.
    outb(PC_PORT_PIT_CONTROL, 0xB6);
    outb(PC_PORT_PIT_CHANNEL2, 2712 & 0xFF);
    outb(PC_PORT_PIT_CHANNEL2, 2712 >> 8);
    run_scanlines(LINES_PER_SECOND / 4);
    outb(PC_PORT_SPEAKER_GATE, inb(PC_PORT_SPEAKER_GATE) | 3);
    uint32_t divisor;
    uint8_t gate;
    pc_speaker_state(&divisor, &gate);
    EXPECT_EQ(divisor, 2712u);
    EXPECT_EQ(gate, 3);
    run_scanlines(LINES_PER_SECOND);
    outb(PC_PORT_SPEAKER_GATE, inb(PC_PORT_SPEAKER_GATE) & ~3);
    run_scanlines(LINES_PER_SECOND / 4);
    const auto &sound = pc_audio_captured();
    size_t quarter = (size_t)rate / 4 * 2;
    std::vector<int16_t> before(sound.begin(), sound.begin() + quarter - 100);
    std::vector<int16_t> during(sound.begin() + quarter, sound.begin() + quarter + 2 * rate);
    std::vector<int16_t> after(sound.end() - quarter + 100, sound.end());
    EXPECT_EQ(peak(before, 0), 0);
    EXPECT_EQ(peak(after, 0), 0);
    double expected = 1193182.0 / 2712;
    EXPECT_NEAR(measure_frequency(during, rate, 0), expected, expected * 0.01);
    pc_shutdown();
}

} // namespace
