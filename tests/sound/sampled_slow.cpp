// The sampled PSG through the whole program: a run with "sbclone = yes" records its sound as a
// WAV file and its chip writes as a VGM file at once. Game Music Emu (Debian's libgme), a player
// written elsewhere, plays the VGM file; its rendering and the program's own must agree on every
// note's pitch, on when notes start, and on the loudness over time.
#include <gme/gme.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/front_ends.h"
#include "support/pitch.h"
#include "support/key_script_text.h"

namespace fs = std::filesystem;

namespace {

constexpr int RATE = 44100;
constexpr double CLOCK = 3579545.0;

struct recorded_run {
    wav_sound wav;             // the program's own sound, mono
    std::vector<uint8_t> vgm;  // what it recorded
    std::vector<float> player; // libgme's rendering of the VGM file, mono
};

std::vector<uint8_t> read_file(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Runs the image headless for `frames` with the sampled output, --wav and --vgm, in a fresh
// directory holding a copy of the image and the configuration file.
bool record(const std::string &image, long frames, recorded_run *out,
            const std::string &config = "sbclone = yes\n", const std::string &keys = "",
            bool vgm_option = true) {
    const fs::path old_cwd = fs::current_path();
    const fs::path source = fs::absolute(image);
    char tmpl[] = "/tmp/corvale_sampled_XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    const fs::path dir = tmpl;
    fs::copy_file(source, dir / source.filename());
    std::ofstream(dir / "corvale.ini") << config;
    fs::current_path(dir);
    host_options opts;
    opts.headless = true;
    opts.frames = frames;
    opts.wav = (dir / "sound.wav").string();
    if (vgm_option) opts.vgm = (dir / "music.vgm").string();
    opts.keys = keys;
    std::vector<std::string> args = {"corvale", source.filename().string()};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    run_headless(opts, static_cast<int>(args.size()), argv.data());
    testing::internal::GetCapturedStdout();
    bool ok = wav_read(opts.wav, &out->wav) && out->wav.rate == RATE;
    const fs::path vgm = dir / "music.vgm";
    out->vgm = read_file(vgm);
    Music_Emu *emu = nullptr;
    if (ok && gme_open_file(vgm.c_str(), &emu, RATE) == nullptr) {
        gme_ignore_silence(emu, 1); // from the file's first sample, silent or not
    }
    if (emu && gme_start_track(emu, 0) == nullptr) {
        gme_set_fade(emu, 1 << 30); // no fade: the whole recording as it is
        std::vector<short> buffer(2 * RATE);
        size_t total = out->wav.mono.size();
        while (out->player.size() < total) {
            if (gme_play(emu, static_cast<int>(buffer.size()), buffer.data())) break;
            for (size_t i = 0; i < buffer.size(); i += 2)
                out->player.push_back((buffer[i] + buffer[i + 1]) / 65536.0f);
        }
    } else {
        ok = false;
    }
    if (emu) gme_delete(emu);
    fs::current_path(old_cwd);
    fs::remove_all(dir);
    return ok;
}

uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// One tone note read from the VGM file's own commands: channel, period, and the samples (from
// the file's start) it sounds in.
struct note {
    int channel;
    uint16_t period;
    size_t begin, end;
    bool from_silence; // the channel was silent before: an onset
    bool alone;        // an onset while every other channel, the noise too, is silent
};

// Decodes the PSG bytes of the file as the chip does (latch and data bytes) and cuts each tone
// channel's sound into notes: a note ends where its period or volume has changed once the writes
// of one moment are done (a game rewriting a note each frame does not cut it).
std::vector<note> notes_of(const std::vector<uint8_t> &v) {
    std::vector<note> notes;
    uint16_t period[3] = {}, held_period[3] = {};
    uint8_t volume[3] = {15, 15, 15}, held_volume[3] = {15, 15, 15};
    uint8_t noise_volume = 15;
    size_t since[3] = {};
    int latched = 0;
    size_t t = 0;
    auto settle = [&] {
        for (int c = 0; c < 3; ++c) {
            if (period[c] == held_period[c] && volume[c] == held_volume[c]) continue;
            if (held_volume[c] < 15 && held_period[c] > 1 && t > since[c])
                notes.push_back({c, held_period[c], since[c], t, false, false});
            if (volume[c] < 15 && period[c] > 1 && (held_volume[c] == 15 || held_period[c] <= 1)) {
                bool alone = noise_volume == 15;
                for (int o = 0; o < 3; ++o)
                    alone = alone && (o == c || volume[o] == 15);
                notes.push_back({c, period[c], t, t, true, alone}); // an onset
            }
            held_period[c] = period[c];
            held_volume[c] = volume[c];
            since[c] = t;
        }
    };
    auto wait = [&](size_t n) {
        settle();
        t += n;
    };
    size_t at = 0x34 + le32(v, 0x34);
    while (at < v.size()) {
        uint8_t cmd = v[at];
        if (cmd == 0x66) break;
        if (cmd == 0x4F) {
            at += 2;
        } else if (cmd == 0x51) {
            at += 3;
        } else if (cmd == 0x61) {
            wait(v[at + 1] | v[at + 2] << 8);
            at += 3;
        } else if (cmd == 0x62 || cmd == 0x63) {
            wait(cmd == 0x62 ? 735 : 882);
            at += 1;
        } else if ((cmd & 0xF0) == 0x70) {
            wait((cmd & 0x0F) + 1);
            at += 1;
        } else if (cmd == 0x50) {
            uint8_t b = v[at + 1];
            at += 2;
            if (b & 0x80) latched = (b >> 4) & 7;
            int c = latched >> 1;
            if (c == 3) {
                if (latched & 1) noise_volume = b & 0x0F;
                continue;
            }
            if (latched & 1)
                volume[c] = b & 0x0F;
            else if (b & 0x80)
                period[c] = static_cast<uint16_t>((period[c] & 0x3F0) | (b & 0x0F));
            else
                period[c] = static_cast<uint16_t>((period[c] & 0x0F) | (b & 0x3F) << 4);
        } else {
            ADD_FAILURE() << "unexpected VGM command " << int(cmd);
            break;
        }
    }
    return notes;
}

// RMS envelope in windows of `win` samples.
std::vector<double> envelope(const std::vector<float> &s, size_t win) {
    std::vector<double> e;
    for (size_t i = 0; i + win <= s.size(); i += win)
        e.push_back(sound_rms(s, i, win));
    return e;
}

double correlation(const std::vector<double> &a, const std::vector<double> &b, long lag,
                   size_t from, size_t count) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    size_t n = 0;
    for (size_t i = from; i < from + count; ++i) {
        long j = static_cast<long>(i) + lag;
        if (i >= a.size() || j < 0 || j >= static_cast<long>(b.size())) continue;
        double x = a[i], y = b[j];
        sa += x;
        sb += y;
        saa += x * x;
        sbb += y * y;
        sab += x * y;
        ++n;
    }
    if (n < 2) return 0;
    double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
}

// The offset (in samples) of the program's WAV against the player's rendering: the WAV starts
// when the program starts, the recording when its start-up is done. Both begin silent: the
// first sample above a tenth of the first second's peak marks the same moment in both.
long global_offset(const recorded_run &r) {
    auto first_loud = [](const std::vector<float> &s) {
        size_t i = 0;
        while (i < s.size() && std::fabs(s[i]) < 0.01f) // the OPL chip at rest is not quite 0
            ++i;
        float peak = 0;
        for (size_t k = i; k < std::min(s.size(), i + RATE); ++k)
            peak = std::max(peak, std::fabs(s[k]));
        while (i < s.size() && std::fabs(s[i]) < 0.1f * peak)
            ++i;
        return static_cast<long>(i);
    };
    const long coarse = first_loud(r.wav.mono) - first_loud(r.player);
    // A soft or stray first sound would mislead it: the 1 ms envelopes of the first 10 s, lined
    // up within half a second of it, settle the offset when they agree clearly better elsewhere.
    const long ms = RATE / 1000;
    auto a = envelope(r.player, ms), b = envelope(r.wav.mono, ms);
    const size_t span = std::min<size_t>(a.size(), 10000);
    const double at_coarse = correlation(a, b, coarse / ms, 0, span);
    long best = coarse / ms;
    double best_c = at_coarse;
    for (long lag = coarse / ms - 500; lag <= coarse / ms + 500; ++lag) {
        double c = correlation(a, b, lag, 0, span);
        if (c > best_c) best_c = c, best = lag;
    }
    return best_c > at_coarse + 0.01 ? best * ms : coarse;
}

// Where a note that starts near envelope index i starts in this envelope: the first index
// within 40 ms where the loudness is halfway from before the note to its level 5-25 ms on,
// where it at least triples; -1 when nothing rises so (other channels hide the start).
long onset_in(const std::vector<double> &e, long i) {
    if (i < 240 || i + 260 >= static_cast<long>(e.size())) return -1;
    for (long k = i - 160; k < i + 160; ++k) {
        double before = 0, level = 0;
        for (long m = k - 60; m < k - 20; ++m)
            before += e[m] / 40;
        for (long m = k + 20; m < k + 100; ++m)
            level += e[m] / 80;
        if (level < 3 * before + 1e-3) continue;
        for (long m = k - 20; m < k + 20; ++m)
            if (e[m] > before + 0.5 * (level - before)) return m;
    }
    return -1;
}

// The player's clock against the VGM file's 44,100 Hz: a file of its own with two notes a
// minute apart, and where the player puts the second one. libgme 0.6.3 runs about 0.05% off.
double player_clock_ratio() {
    std::vector<uint8_t> v(0x80, 0);
    auto put32 = [&v](size_t at, uint32_t x) {
        for (int k = 0; k < 4; ++k)
            v[at + k] = static_cast<uint8_t>(x >> (8 * k));
    };
    auto wait = [&v](uint32_t n) {
        for (; n > 0; n -= std::min<uint32_t>(n, 0xFFFF)) {
            uint32_t k = std::min<uint32_t>(n, 0xFFFF);
            v.insert(v.end(), {0x61, static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8)});
        }
    };
    v.insert(v.end(), {0x50, 0x84, 0x50, 0x06}); // tone 0, period 100
    for (int note = 0; note < 2; ++note) {
        wait(note == 0 ? RATE : 60 * RATE - RATE / 10); // starts 60 s apart
        v.insert(v.end(), {0x50, 0x90});
        wait(RATE / 10);
        v.insert(v.end(), {0x50, 0x9F});
    }
    wait(RATE);
    v.push_back(0x66);
    std::memcpy(v.data(), "Vgm ", 4);
    put32(0x04, static_cast<uint32_t>(v.size() - 4));
    put32(0x08, 0x151);
    put32(0x0C, 3579545);
    put32(0x18, 63 * RATE);
    v[0x28] = 0x09;
    v[0x2A] = 16;
    put32(0x34, 0x80 - 0x34);
    Music_Emu *emu = nullptr;
    if (gme_open_data(v.data(), static_cast<long>(v.size()), &emu, RATE)) return 0;
    gme_ignore_silence(emu, 1);
    gme_start_track(emu, 0);
    gme_set_fade(emu, 1 << 30);
    std::vector<short> buffer(2 * 1024);
    long first = -1, second = -1; // the first loud sample of each note
    for (long t = 0; t < 63 * RATE; t += 1024) {
        gme_play(emu, static_cast<int>(buffer.size()), buffer.data());
        for (long k = 0; k < 1024; ++k) {
            if (std::abs(buffer[2 * k]) <= 300) continue;
            if (first < 0)
                first = t + k;
            else if (second < 0 && t + k > first + 30 * RATE)
                second = t + k;
        }
    }
    gme_delete(emu);
    return first < 0 || second < 0 ? 0 : (second - first) / (60.0 * RATE);
}

// Checks the agreement and reports what was compared.
void compare(const recorded_run &r, size_t min_notes, size_t min_onsets, double min_envelope) {
    const long offset = global_offset(r);
    ASSERT_GT(offset, 0);
    std::vector<note> notes = notes_of(r.vgm);
    ASSERT_FALSE(notes.empty());
    const std::vector<float> own(r.wav.mono.begin() + offset, r.wav.mono.end());

    // Onsets: a channel starting from silence where the rest is quiet enough that the start
    // shows in the loudness (envelopes of 0.25 ms). With both renderings lined up on their first
    // sound and the player's clock taken out, every onset is within 2 ms.
    const size_t hop = RATE / 4000;
    auto a = envelope(r.player, hop), b = envelope(own, hop);
    std::vector<double> at_file, at_player, at_own;
    for (const note &n : notes) {
        if (!n.from_silence || !n.alone) continue;
        long i = static_cast<long>(n.begin / hop);
        long in_player = onset_in(a, i), in_own = onset_in(b, i);
        if (in_player < 0 || in_own < 0) continue;
        at_file.push_back(static_cast<double>(n.begin));
        at_player.push_back(static_cast<double>(in_player * hop));
        at_own.push_back(static_cast<double>(in_own * hop));
    }
    EXPECT_GE(at_file.size(), min_onsets);
    const double scale = player_clock_ratio();
    ASSERT_NEAR(scale, 1.0, 2e-3);
    // Both renderings start where their first sound starts (global_offset); the player's
    // clock is then taken out.
    const double player_start = 0, own_start = 0;
    double worst = 0;
    for (size_t k = 0; k < at_file.size(); ++k) {
        double apart = (at_own[k] - own_start - at_file[k]) -
                       (at_player[k] - player_start - scale * at_file[k]);
        worst = std::max(worst, std::fabs(apart) * 1000.0 / RATE);
    }
    EXPECT_LE(worst, 2.0) << "ms between the two renderings' onsets";
    auto player_at = [&](double file) { return player_start + scale * file; };
    auto own_at = [&](double file) { return own_start + file; };

    // Pitches: every note long enough whose pitch no other sounding channel comes near,
    // measured in each rendering where its clock puts the note, 20 ms in from either end.
    size_t pitched = 0;
    for (const note &n : notes) {
        if (n.from_silence || n.end - n.begin < RATE * 6 / 100 || n.period < 10) continue;
        const double f = CLOCK / (32.0 * n.period);
        bool crowded = false;
        for (const note &o : notes) {
            if (o.from_silence || o.channel == n.channel || o.end <= n.begin || o.begin >= n.end)
                continue;
            for (int h = 1; h <= 5; h += 2)
                crowded = crowded || std::fabs(h * CLOCK / (32.0 * o.period) / f - 1) < 0.05;
        }
        const double from = n.begin + RATE / 50.0;
        const size_t count = n.end - n.begin - RATE / 25;
        // 200 ms and twenty periods at least, for the peak to stand within half a percent.
        if (count < RATE / 5 || count < 20 * RATE / f) continue;
        if (crowded || own_at(n.end) + RATE > own.size() ||
            player_at(n.end) + RATE > r.player.size() || player_at(from) < 0 || own_at(from) < 0)
            continue;
        double p = sound_spectral_peak(r.player, static_cast<size_t>(player_at(from)), count, RATE,
                                       f * 0.97, f * 1.03) /
                   scale;
        double o = sound_spectral_peak(own, static_cast<size_t>(own_at(from)), count, RATE,
                                       f * 0.97, f * 1.03);
        EXPECT_NEAR(o / p, 1.0, 0.005)
            << "channel " << n.channel << " period " << n.period << " at sample " << n.begin;
        EXPECT_NEAR(o / f, 1.0, 0.005);
        ++pitched;
    }
    EXPECT_GE(pitched, min_notes);

    // Envelopes: the RMS of 100 ms windows (five frames) of the file's time, each rendering's
    // window where its clock puts it, and Pearson's correlation of the two series.
    const size_t window = RATE / 10;
    std::vector<double> ea, eb;
    for (double t = 0;; t += window) {
        double p = player_at(t), o = own_at(t);
        if (p < 0 || o < 0) continue;
        if (p + window > r.player.size() || o + window > own.size()) break;
        ea.push_back(sound_rms(r.player, static_cast<size_t>(p), window));
        eb.push_back(sound_rms(own, static_cast<size_t>(o), window));
    }
    const double envelopes = correlation(ea, eb, 0, 0, ea.size());
    EXPECT_GE(envelopes, min_envelope);
    std::printf("notes compared %zu, onsets %zu (at most %.2f ms apart), player's clock %+.0f ppm, "
                "envelope correlation %.3f over %zu windows\n",
                pitched, at_file.size(), worst, (scale - 1) * 1e6, envelopes, ea.size());
}
// The strength in dB of harmonic h of the tone f against the fundamental, over samples
// [at, at + n) of the sound.
double harmonic_db(const std::vector<float> &s, size_t at, size_t n, double f, int h) {
    auto power = [&](double freq) {
        const double c = 2 * std::cos(2 * M_PI * freq / RATE);
        double s1 = 0, s2 = 0;
        for (size_t k = at; k < at + n; ++k) {
            double w = 0.5 - 0.5 * std::cos(2 * M_PI * (k - at) / n); // Hann
            double s0 = s[k] * w + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - c * s1 * s2;
    };
    return 10 * std::log10(power(h * f) / power(f));
}

} // namespace

// One channel of square tones: every measure as asked of the sampled output.
TEST(SampledPsg, DemoTuneAgreesWithAVgmPlayer) {
    recorded_run r;
    ASSERT_TRUE(record("roms/demo.sms", 3000, &r));
    compare(r, 100, 10, 0.95);
}

// Three tones and white noise clocked by tone 2. None of its channels starts while the rest is
// silent, so its onsets are the demo's to check. Its envelopes agree less closely than the
// demo's: the player's volume steps are not quite the chip's 2 dB (it makes step 8 -17.0 dB and
// step 13 -30.1 dB), and a noise clocked by tone 2 shifts where tone 2's phase from before the
// recording puts it, which the file cannot carry. A run from power-on measures 0.929, short of
// the 0.95 the demo reaches; the floor here is one that a recording with wrong waits, a lost
// channel or a drifting clock falls far below, not a figure the two renderings are held to.
TEST(SampledPsg, VgFighterAgreesWithAVgmPlayer) {
    recorded_run r;
    ASSERT_TRUE(record("../shared/roms/sms/homebrew/vg-fighter.sms", 3000, &r));
    compare(r, 20, 0, 0.8);
}

// The sound as a player hears it: the demo's notes on the sampled output are square waves, their
// third harmonic a third of the fundamental (-9.5 dB), no second harmonic.
TEST(SampledPsg, HeadlessWavHoldsSquareWaves) {
    recorded_run r;
    ASSERT_TRUE(record("roms/demo.sms", 1500, &r));
    size_t checked = 0;
    for (const note &n : notes_of(r.vgm)) {
        if (n.from_silence || n.end - n.begin < RATE / 5) continue;
        const long offset = global_offset(r);
        const size_t at = n.begin + offset + RATE / 50, count = RATE / 8;
        const double f = CLOCK / (32.0 * n.period);
        EXPECT_NEAR(harmonic_db(r.wav.mono, at, count, f, 3), -9.5, 1.0) << "period " << n.period;
        EXPECT_LT(harmonic_db(r.wav.mono, at, count, f, 2), -30) << "period " << n.period;
        ++checked;
    }
    EXPECT_GE(checked, 8u);
}

// The player's way: the game runs on the OPL chip (the default), F11 and Right choose the sampled
// output and Escape goes back to the game, which is then heard as square waves; a recording is
// started on the row below the speakers under a typed name and stopped there again.
TEST(SampledPsg, SoundScreenChoosesTheSampledOutputAndRecords) {
    const int choose = 300, record_at = 400, stop_at = 2400;
    std::string keys =
        key_at(choose, "f11") + key_at(choose + 4, "right") + key_at(choose + 8, "escape") +
        // Back on the screen the cursor is where it was: up wraps to the last row.
        key_at(record_at, "f11") + key_at(record_at + 4, "up") + key_at(record_at + 8, "return") +
        typed("music", record_at + 12) + key_at(record_at + 30, "return") +
        key_at(record_at + 34, "escape") + key_at(stop_at, "f11") + key_at(stop_at + 4, "return") +
        key_at(stop_at + 8, "escape");
    recorded_run r;
    ASSERT_TRUE(record("roms/demo.sms", 2600, &r, "", keys, false));
    ASSERT_GT(r.vgm.size(), 0x80u);
    EXPECT_EQ(std::string(r.vgm.begin(), r.vgm.begin() + 4), "Vgm ");
    // The recording holds the tune: libgme plays it, and every one of its notes has a pitch of
    // the tune's (between a latch byte and its data byte a divider stands half written for a
    // moment: not a note).
    ASSERT_FALSE(r.player.empty());
    size_t notes = 0;
    for (const note &n : notes_of(r.vgm)) {
        if (n.from_silence || n.end - n.begin < RATE / 100) continue;
        EXPECT_TRUE(n.period == 214 || n.period == 170 || n.period == 143 || n.period == 107 ||
                    n.period == 127 || n.period == 160 || n.period == 190)
            << n.period;
        ++notes;
    }
    EXPECT_GE(notes, 8u);
    // Before the choice the OPL's voices play the tune, after it square waves: the third
    // harmonic of a C5 stands at a third of the fundamental only after it.
    const double f = CLOCK / (32.0 * 214);
    auto notes_in = [&](size_t from, size_t to, size_t *square) {
        size_t found = 0;
        *square = 0;
        for (size_t at = from; at + RATE / 8 < to; at += RATE / 8) {
            if (sound_rms(r.wav.mono, at, RATE / 8) < 0.02) continue;
            double peak = sound_spectral_peak(r.wav.mono, at, RATE / 8, RATE, f * 0.98, f * 1.02);
            if (std::fabs(peak / f - 1) > 0.005) continue;
            ++found;
            if (std::fabs(harmonic_db(r.wav.mono, at, RATE / 8, f, 3) + 9.5) < 1.0) ++*square;
        }
        return found;
    };
    size_t square_before, square_after;
    EXPECT_GE(notes_in(0, 5 * RATE, &square_before), 2u);
    EXPECT_EQ(square_before, 0u);
    EXPECT_GE(notes_in(r.wav.mono.size() - 12 * RATE, r.wav.mono.size(), &square_after), 2u);
    EXPECT_GE(square_after, 2u);
}

// Switching the console on starts the chip afresh: a second run in the same process, after
// another game, sounds sample for sample as the first (the tone phases and the noise of the
// game before would otherwise carry over into it).
TEST(SampledPsg, EachRunStartsFromAChipSwitchedOn) {
    const std::string fighter = "../shared/roms/sms/homebrew/vg-fighter.sms";
    recorded_run first, demo, second;
    ASSERT_TRUE(record(fighter, 600, &first));
    ASSERT_TRUE(record("roms/demo.sms", 400, &demo));
    ASSERT_TRUE(record(fighter, 600, &second));
    ASSERT_GT(sound_rms(first.wav.mono, 0, first.wav.mono.size()), 0.01);
    EXPECT_EQ(first.vgm, second.vgm);
    EXPECT_TRUE(first.wav.mono == second.wav.mono);
}
