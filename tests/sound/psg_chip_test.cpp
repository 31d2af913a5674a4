// The PSG synthesised as the chip makes it: tone pitches from their periods, the 2 dB volume
// steps, the noise shift register's sequences, periods 0 and 1, the band limit that keeps a high
// tone's harmonics from folding back, and the Game Gear's stereo register. Each is measured on
// the synthesiser's own output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "sound/psg_chip.h"

namespace {

constexpr uint32_t RATE = 44100;
constexpr double CLOCK = 3579545.0;

// A chip and its output, run in steps of emulated time as the program runs it.
struct chip_run {
    psg_chip chip;
    int64_t now = 0;
    std::vector<int16_t> out; // interleaved left, right

    explicit chip_run(uint32_t rate = RATE) { psg_chip_init(chip, rate, 0); }
    // Renders everything due up to now + t (T-states).
    void run(int64_t t) {
        now += t;
        int16_t block[2 * 512];
        int n;
        while ((n = psg_chip_render(chip, now, block, 512)) > 0)
            out.insert(out.end(), block, block + 2 * n);
    }
    void run_seconds(double s) { run(static_cast<int64_t>(s * CLOCK)); }
    void write(uint8_t v) { psg_chip_write(chip, v, now); }
    void tone(int c, uint16_t period) {
        write(static_cast<uint8_t>(0x80 | c << 5 | (period & 0x0F)));
        write(static_cast<uint8_t>(period >> 4));
    }
    void volume(int c, uint8_t v) { write(static_cast<uint8_t>(0x90 | c << 5 | v)); }
    // One side of the output from frame `from` on, as floats.
    std::vector<double> side(int s, size_t from) const {
        std::vector<double> v;
        for (size_t i = 2 * from + s; i < out.size(); i += 2)
            v.push_back(out[i]);
        return v;
    }
};

// Magnitude spectrum of the first 2^k samples under a Blackman-Harris window (sidelobes below
// -92 dB, so a 40 dB measurement is not its own leakage).
std::vector<double> spectrum(const std::vector<double> &x, size_t n) {
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        double w = 0.35875 - 0.48829 * std::cos(2 * M_PI * i / n) +
                   0.14128 * std::cos(4 * M_PI * i / n) - 0.01168 * std::cos(6 * M_PI * i / n);
        a[i] = x[i] * w;
    }
    for (size_t i = 1, j = 0; i < n; ++i) { // bit reversal
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> step = std::polar(1.0, -2 * M_PI / len);
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    std::vector<double> mag(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        mag[i] = std::abs(a[i]);
    return mag;
}

// The strongest frequency of the spectrum, refined between bins (a parabola through the logs).
double peak_frequency(const std::vector<double> &mag, double rate, size_t n) {
    size_t best = 2;
    for (size_t i = 2; i + 1 < mag.size(); ++i)
        if (mag[i] > mag[best]) best = i;
    double l = std::log(mag[best - 1]), c = std::log(mag[best]), r = std::log(mag[best + 1]);
    double shift = 0.5 * (l - r) / (l - 2 * c + r);
    return (best + shift) * rate / n;
}

double rms(const std::vector<double> &x) {
    double s = 0;
    for (double v : x)
        s += v * v;
    return x.empty() ? 0 : std::sqrt(s / x.size());
}

} // namespace

// Pitch = clock / (32 x period), for every tone channel, from the lowest notes to a period of 10.
TEST(PsgChip, ToneFrequencyFollowsPeriod) {
    const uint16_t periods[] = {10, 27, 64, 107, 254, 400, 700, 1023};
    for (int c = 0; c < 3; ++c) {
        for (uint16_t p : periods) {
            chip_run r;
            r.tone(c, p);
            r.volume(c, 0);
            r.run_seconds(1.7);
            const size_t n = 65536;
            auto mag = spectrum(r.side(0, 4096), n);
            double expected = CLOCK / (32.0 * p);
            double got = peak_frequency(mag, RATE, n);
            EXPECT_NEAR(got / expected, 1.0, 0.005) << "channel " << c << " period " << p;
        }
    }
}

// Each attenuation step is 2 dB quieter than the one before; 15 is silence.
TEST(PsgChip, VolumeStepsAreTwoDecibels) {
    double loudest = 0;
    for (uint8_t v = 0; v < 16; ++v) {
        chip_run r;
        r.tone(1, 200);
        r.volume(1, v);
        r.run_seconds(0.6);
        double level = rms(r.side(0, 8192)); // after the output capacitor has settled
        if (v == 0) {
            loudest = level;
            EXPECT_GT(level, 3000); // a full-scale square of 8000 peak to peak: 4000 RMS
        } else if (v < 15) {
            EXPECT_NEAR(20 * std::log10(level / loudest), -2.0 * v, 0.1) << "step " << int(v);
        } else {
            EXPECT_LT(level, 1.0);
        }
    }
}

// The shift register as the Master System's chip has it, written from the rule: 16 bits, bit 0
// is the output, it shifts right once per rise of the noise clock, and the new bit 15 is bit 0
// XOR bit 3 for white noise, bit 0 alone for periodic noise. A noise write seeds it with 0x8000.
uint16_t shifted(uint16_t r, bool white) {
    unsigned feedback = white ? ((r ^ (r >> 3)) & 1) : (r & 1);
    return static_cast<uint16_t>((r >> 1) | feedback << 15);
}

TEST(PsgChip, NoiseFollowsTheShiftRegister) {
    for (bool white : {false, true}) {
        chip_run r;
        r.write(0xF0);                // noise at full volume
        r.write(white ? 0xE6 : 0xE2); // rate 2: the noise clock toggles every 0x40 chip clocks
        EXPECT_EQ(r.chip.lfsr, 0x8000);
        // One shift per two toggles of 0x40 chip clocks of 16 T-states: 2048 T-states apart.
        const int64_t shift = 2 * 0x40 * 16;
        r.run(shift / 2); // between two shifts
        int mismatches = 0, ones = 0;
        std::vector<uint16_t> seen;
        for (int i = 0; i < 400; ++i) {
            uint16_t before = r.chip.lfsr;
            r.run(shift);
            if (r.chip.lfsr != shifted(before, white) || r.chip.output[3] != (r.chip.lfsr & 1))
                ++mismatches;
            ones += r.chip.output[3];
            seen.push_back(r.chip.lfsr);
        }
        EXPECT_EQ(mismatches, 0) << (white ? "white" : "periodic");
        if (white) {
            EXPECT_GT(ones, 120); // about half the bits
            EXPECT_LT(ones, 280);
        } else {
            EXPECT_EQ(ones, 400 / 16); // the seed's single bit comes round every 16 shifts
        }
    }
}

// Periodic noise repeats every 16 shifts: following tone 2 (rate 3) with period p it is a pulse
// wave of clock / (32 p) / 16, whose lines all stand on multiples of that; white noise has none.
TEST(PsgChip, PeriodicNoiseSoundsAtASixteenthOfItsClock) {
    const double expected = CLOCK / (32.0 * 20) / 16;
    for (bool white : {false, true}) {
        chip_run r;
        r.tone(2, 20); // tone 2 silent, its period drives the noise
        r.write(white ? 0xE7 : 0xE3);
        r.write(0xF0);
        r.run_seconds(1.7);
        const size_t n = 65536;
        auto mag = spectrum(r.side(0, 4096), n);
        double peak = peak_frequency(mag, RATE, n);
        double strongest = *std::max_element(mag.begin() + 8, mag.end());
        std::vector<double> sorted(mag.begin() + 8, mag.end());
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        double median = sorted[sorted.size() / 2];
        if (white) {
            EXPECT_LT(strongest / median, 100) << "no line stands out of white noise";
            continue;
        }
        double multiple = peak / expected;
        EXPECT_NEAR(multiple, std::round(multiple), 0.005 * multiple) << peak;
        size_t bin = static_cast<size_t>(std::lround(expected * n / RATE));
        double fundamental = *std::max_element(mag.begin() + bin - 3, mag.begin() + bin + 4);
        EXPECT_GT(fundamental, 0.7 * strongest);
        EXPECT_GT(strongest / median, 1000);
    }
}

// A period-10 tone (11,186 Hz) has its odd harmonics at 33.6, 55.9, 78.3 kHz ... all above half
// the output rate: sampled band-limited, none folds back within 40 dB of the tone.
TEST(PsgChip, HighToneDoesNotAlias) {
    for (uint32_t rate : {44100u, 48000u, 22050u}) {
        chip_run r(rate);
        r.tone(0, 10);
        r.volume(0, 0);
        r.run_seconds(1.7);
        const size_t n = 32768;
        auto mag = spectrum(r.side(0, 4096), n);
        const double f0 = CLOCK / 320.0;
        size_t tone_bin = static_cast<size_t>(std::lround(f0 * n / rate));
        double tone = 0, worst = 0, worst_f = 0;
        for (size_t i = 8; i < mag.size(); ++i) { // above 10 Hz and more: the DC blocker's skirt
            bool near_tone = i + 6 > tone_bin && i < tone_bin + 6;
            if (near_tone)
                tone = std::max(tone, mag[i]);
            else if (mag[i] > worst) {
                worst = mag[i];
                worst_f = i * double(rate) / n;
            }
        }
        if (f0 < rate / 2.0) {
            EXPECT_LT(20 * std::log10(worst / tone), -40.0)
                << "at " << rate << " Hz the strongest alias is at " << worst_f << " Hz";
        } else {
            // Above half the rate the tone itself cannot be carried: almost nothing is left.
            EXPECT_LT(20 * std::log10(worst / (n * 0.36 * 4000)), -40.0) << "at " << rate;
        }
    }
}

// Periods 0 and 1 hold the channel's output high (no tone at all): a volume write is then a step
// of the level, half the full swing, the way games play samples; period 2 toggles far above any
// output rate, swinging evenly about rest, and nothing of it stays.
TEST(PsgChip, PeriodsZeroAndOneHoldTheOutputHigh) {
    double step[3];
    for (uint16_t p : {0, 1, 2}) {
        chip_run r;
        r.tone(0, p);
        r.run_seconds(0.01);
        size_t before = r.out.size() / 2;
        r.volume(0, 0);
        r.run_seconds(0.001); // the step is complete; the capacitor has let 6% of it go
        step[p] = r.out[2 * (r.out.size() / 2 - 1)] - r.out[2 * (before - 1)];
    }
    EXPECT_GT(step[0], 0.9 * 4000);
    EXPECT_LT(step[0], 4000);
    EXPECT_NEAR(step[1], step[0], 1);
    EXPECT_LT(std::fabs(step[2]), 0.02 * 4000);
}

// A latch byte alone changes a tone's low four bits at once, as on the chip.
TEST(PsgChip, LatchByteAloneSetsTheLowBits) {
    chip_run r;
    r.tone(0, 0x100);
    r.write(0x80 | 0x0F); // period 0x10F
    r.volume(0, 0);
    r.run_seconds(1.7);
    const size_t n = 65536;
    auto mag = spectrum(r.side(0, 4096), n);
    EXPECT_NEAR(peak_frequency(mag, RATE, n) / (CLOCK / (32.0 * 0x10F)), 1.0, 0.005);
}

// The Game Gear's register: bits 0-3 put tones 0-2 and the noise on the right, bits 4-7 on the
// left.
TEST(PsgChip, GameGearStereoRoutesEachChannel) {
    struct route_case {
        uint8_t stereo;
        int channel;
        bool left, right;
    } cases[] = {
        {0xFF, 0, true, true},   {0x10, 0, true, false}, {0x01, 0, false, true},
        {0xEE, 0, false, false}, {0x22, 1, true, true},  {0x40, 2, true, false},
        {0x08, 3, false, true},  {0x80, 3, true, false}, {0x7F, 3, false, true},
    };
    for (const auto &k : cases) {
        chip_run r;
        psg_chip_stereo(r.chip, k.stereo, r.now);
        if (k.channel < 3)
            r.tone(k.channel, 100);
        else
            r.write(0xE4); // white noise
        r.volume(k.channel, 0);
        r.run_seconds(0.3);
        double left = rms(r.side(0, 4096)), right = rms(r.side(1, 4096));
        EXPECT_EQ(left > 1000, k.left) << std::hex << int(k.stereo) << " channel " << k.channel;
        EXPECT_EQ(right > 1000, k.right) << std::hex << int(k.stereo) << " channel " << k.channel;
        EXPECT_TRUE(left > 1000 || left < 1) << "left " << left;
        EXPECT_TRUE(right > 1000 || right < 1) << "right " << right;
    }
}

// A change of the stereo register while a tone plays moves it from one side to the other at
// once, without leaving sound behind on the side it left.
TEST(PsgChip, StereoChangeMovesAPlayingTone) {
    chip_run r;
    r.tone(0, 100);
    r.volume(0, 0);
    psg_chip_stereo(r.chip, 0x10, r.now); // left
    r.run_seconds(0.3);
    psg_chip_stereo(r.chip, 0x01, r.now);  // right
    size_t from = r.out.size() / 2 + 8192; // the capacitor on the left has discharged
    r.run_seconds(0.3);
    EXPECT_LT(rms(r.side(0, from)), 1.0);
    EXPECT_GT(rms(r.side(1, from)), 3000);
}
