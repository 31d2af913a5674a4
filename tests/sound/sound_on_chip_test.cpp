// The sound code on the virtual PC's own devices: the timer test finds the virtual chip, and
// what the PSG and the YM2413 are told to play comes out of the synthesised chip (or the
// speaker) at the pitch the console would play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/machine.h"
#include "core/settings.h"
#include "host/front_end.h"
#include "host/pc.h"
#include "sound/psg.h"
#include "sound/speaker.h"
#include "sound/ym2413.h"
#include "support/pitch.h"

namespace {

constexpr int RATE = 44100;
constexpr double Z80_CLOCK = 3579545.0;

class SoundOnChipTest : public ::testing::Test {
  protected:
    void start(bool no_audio, uint8_t adlibspeed = 0) {
        host_options opts;
        opts.headless = true;
        opts.no_audio = no_audio;
        pc_init(opts);
        pc_audio_capture_start(RATE);
        settings_defaults("corvale");
        emu_settings.adlibspeed = adlibspeed;
        allocate_machine_memory();
        machine_reset();
        psg_reset();
        opl_found = opl_detect();
    }
    void TearDown() override {
        pc_shutdown();
        free_machine_memory();
        opl_found = 0;
    }
    // Lets emulated time pass and returns the sound of that stretch, mixed to mono.
    static std::vector<float> play_lines(int lines) {
        const size_t before = pc_audio_captured().size();
        for (int i = 0; i < lines; ++i)
            host_scanline();
        const auto &all = pc_audio_captured();
        return mix_to_mono(std::vector<int16_t>(all.begin() + before, all.end()), 2);
    }
    static void psg_tone(int channel, uint16_t divider, uint8_t attenuation) {
        psg_port_write(static_cast<uint8_t>(0x80 | channel << 5 | (divider & 0x0F)));
        psg_port_write(static_cast<uint8_t>(divider >> 4));
        psg_port_write(static_cast<uint8_t>(0x90 | channel << 5 | attenuation));
    }
    static void ym(uint8_t reg, uint8_t value) {
        ym_regs[reg] = value;
        ym_register_write(reg, value);
    }
};

TEST_F(SoundOnChipTest, DetectionFindsTheVirtualChipAtEveryTiming) {
    for (uint8_t speed = 0; speed < 3; ++speed) {
        start(false, speed);
        EXPECT_EQ(opl_found, 1) << "adlibspeed " << int(speed);
        EXPECT_EQ(emu_settings.adlib, 1);
        EXPECT_EQ(pc_opl_register(0x105), 0x01); // left in OPL3 mode
        EXPECT_EQ(pc_opl_register(0xBD), 0x28);  // rhythm mode, the snare keyed for the noise
        pc_shutdown();
        free_machine_memory();
    }
    start(true);
    EXPECT_EQ(opl_found, 0);
    EXPECT_EQ(emu_settings.adlib, 0);
}

TEST_F(SoundOnChipTest, PsgTonesSoundAtTheConsolesPitch) {
    start(false);
    // 3579545 / (32 x divider): the SN76489's tone frequency.
    const uint16_t dividers[] = {214, 107, 254, 60, 900};
    for (int ch = 0; ch < 3; ++ch) {
        for (uint16_t d : dividers) {
            psg_tone(ch, d, 0);
            const auto s = play_lines(1200); // 76 ms
            const double want = Z80_CLOCK / (32.0 * d);
            const size_t skip = s.size() / 4; // past the attack
            EXPECT_NEAR(sound_pitch(s, skip, s.size() - skip, RATE, 50, 4000), want, want * 0.02)
                << "channel " << ch << " divider " << d;
            psg_tone(ch, d, 15);
        }
    }
    // Full attenuation is silence at once: the voice stays keyed, its level drops.
    const auto quiet = play_lines(600);
    EXPECT_LT(sound_rms(quiet, quiet.size() / 2, quiet.size() / 2), 0.002);
}

TEST_F(SoundOnChipTest, LouderAttenuationIsQuieter) {
    start(false);
    double last = 1e9;
    for (uint8_t att : {0, 4, 8, 12}) {
        psg_tone(0, 254, att);
        const auto s = play_lines(800);
        const double level = sound_rms(s, s.size() / 2, s.size() / 2);
        EXPECT_LT(level, last) << "attenuation " << int(att);
        EXPECT_GT(level, 0.0005) << "attenuation " << int(att);
        last = level;
    }
}

TEST_F(SoundOnChipTest, Ym2413NoteSoundsAtItsPitch) {
    start(false);
    // Instrument 7 sustains, with modulator and carrier at multiple 1. YM2413 pitch:
    // F-number x 49716 x 2^block / 2^19 (the chip's clock over 72).
    struct note {
        uint16_t fnum;
        uint8_t block;
    };
    for (const note n : {note{290, 4}, note{343, 3}, note{172, 5}}) {
        ym(0x30, 0x70);
        ym(0x10, n.fnum & 0xFF);
        ym(0x20, static_cast<uint8_t>(0x10 | n.block << 1 | n.fnum >> 8));
        const auto s = play_lines(1500);
        const double want = n.fnum * 49716.0 * (1 << n.block) / (1 << 19);
        EXPECT_NEAR(sound_pitch(s, s.size() / 3, 2 * s.size() / 3, RATE, 50, 4000), want,
                    want * 0.02)
            << "F-number " << n.fnum << " block " << int(n.block);
        ym(0x20, 0x00); // key off
        play_lines(1500);
    }
    EXPECT_EQ(fm_active, 1);
}

TEST_F(SoundOnChipTest, WithoutTheChipTheSpeakerPlaysASquareWave) {
    start(true);
    psg_tone(0, 214, 0);
    uint32_t divisor = 0;
    uint8_t gate = 0;
    pc_speaker_state(&divisor, &gate);
    EXPECT_EQ(gate, 3);
    EXPECT_EQ(divisor, 1193180u / (117283u / 214));
    const auto s = play_lines(1500);
    const double want = 117283.0 / 214; // the speaker's own rule, not the console's pitch
    EXPECT_NEAR(sound_pitch(s, 0, s.size(), RATE, 50, 4000), want, want * 0.02);
    // A square wave: nearly every sample sits at one of two levels.
    const float peak = *std::max_element(s.begin(), s.end());
    const size_t at_levels = std::count_if(
        s.begin(), s.end(), [&](float x) { return std::fabs(std::fabs(x) - peak) < 0.05f * peak; });
    EXPECT_GT(peak, 0.05f);
    EXPECT_GT(at_levels, s.size() * 95 / 100);
    psg_tone(0, 214, 15);
    const auto quiet = play_lines(600);
    EXPECT_EQ(sound_rms(quiet, 0, quiet.size()), 0);
}

} // namespace
