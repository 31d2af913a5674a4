// The pitch and loudness measurements the end-to-end sound tests rely on, on signals made
// here with known frequencies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "support/pitch.h"

namespace {

constexpr int RATE = 44100;
constexpr double PI = 3.14159265358979323846;

std::vector<float> tone(double hz, int n, bool square, double second_harmonic = 0) {
    std::vector<float> s(n);
    for (int i = 0; i < n; ++i) {
        const double ph = 2 * PI * hz * i / RATE;
        double v = square ? (std::sin(ph) >= 0 ? 0.5 : -0.5) : 0.5 * std::sin(ph);
        v += second_harmonic * std::sin(2 * ph);
        s[i] = static_cast<float>(v);
    }
    return s;
}

TEST(SoundPitch, FindsTheFundamentalOfSinesSquaresAndRichTones) {
    struct pitch_case {
        double hz;
        bool square;
        double second;
    };
    const pitch_case cases[] = {{110, false, 0},   {440, false, 0},  {1118.6, false, 0},
                                {3500, false, 0},  {461, true, 0},   {2588.0, true, 0},
                                {220, false, 0.6}, {880, false, 0.9}};
    for (const auto &c : cases) {
        const auto s = tone(c.hz, 8192, c.square, c.second);
        EXPECT_NEAR(sound_pitch(s, 0, s.size(), RATE, 50, 5000), c.hz, c.hz * 0.003)
            << c.hz << (c.square ? " square" : " sine");
    }
}

TEST(SoundPitch, SilenceAndNoiseHaveNoPitch) {
    std::vector<float> silent(8192, 0.0f);
    EXPECT_EQ(sound_pitch(silent, 0, silent.size(), RATE, 50, 5000), 0);
    EXPECT_EQ(sound_rms(silent, 0, silent.size()), 0);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> noise(8192);
    for (auto &x : noise)
        x = d(rng);
    EXPECT_EQ(sound_pitch(noise, 0, noise.size(), RATE, 50, 5000), 0);
    EXPECT_NEAR(sound_rms(noise, 0, noise.size()), 0.5 / std::sqrt(3.0), 0.01);
}

TEST(SoundPitch, ReadsA16BitStereoWav) {
    const auto path = std::filesystem::temp_directory_path() / "corvale_pitch_test.wav";
    const int frames = 4410;
    std::vector<uint8_t> b;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> 8 * i));
    };
    auto put16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put32(36 + frames * 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(2);
    put32(RATE);
    put32(RATE * 4);
    put16(4);
    put16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(frames * 4);
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(16000 * std::sin(2 * PI * 1000 * i / RATE));
        put16(uint16_t(v)); // left
        put16(0);           // right silent
    }
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    wav_sound w;
    ASSERT_TRUE(wav_read(path.string(), &w));
    std::filesystem::remove(path);
    EXPECT_EQ(w.rate, RATE);
    EXPECT_EQ(w.channels, 2);
    ASSERT_EQ(w.mono.size(), size_t(frames));
    EXPECT_NEAR(sound_pitch(w.mono, 0, w.mono.size(), RATE, 50, 5000), 1000, 3);
    EXPECT_NEAR(sound_rms(w.mono, 0, w.mono.size()), 16000 / 32768.0 / 2 / std::sqrt(2.0), 0.005);
    EXPECT_FALSE(wav_read("no/such/file.wav", &w));
}

} // namespace

namespace {

TEST(SoundSpectrum, PeakIsTheLoudestPartial) {
    std::vector<float> s(8820);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / 44100;
        s[i] =
            static_cast<float>(0.2 * std::sin(2 * PI * 220 * t) + 0.5 * std::sin(2 * PI * 331 * t) +
                               0.1 * std::sin(2 * PI * 1000 * t));
    }
    EXPECT_NEAR(sound_spectral_peak(s, 0, s.size(), 44100, 60, 2000), 331, 0.5);
    EXPECT_NEAR(sound_spectral_peak(s, 0, s.size(), 44100, 60, 300), 220, 0.5);
}

} // namespace
