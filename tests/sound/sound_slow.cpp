// Whole images played headless, their sound rendered into a WAV file and measured: the demo
// cartridge's tune on the OPL and on the PC speaker, and FM music on the YM2413 emulation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/front_ends.h"
#include "host/port_watch.h"
#include "sound/psg.h"
#include "sound/ym2413.h"
#include "support/pitch.h"

namespace fs = std::filesystem;

namespace {

constexpr double Z80_CLOCK = 3579545.0;
// One emulated frame: 311 lines of 228 T-states.
constexpr double FRAME_SECONDS = 311 * 228 / Z80_CLOCK;

// Runs the program headless on a copy of an image in a fresh directory (so nothing is
// written beside the original) and reads back the sound it made.
bool play_image(const std::string &image, std::vector<std::string> switches, long frames,
                bool no_audio, wav_sound *out) {
    const fs::path old_cwd = fs::current_path();
    const fs::path source = fs::absolute(image);
    char tmpl[] = "/tmp/corvale_sound_XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    const fs::path dir = tmpl;
    fs::copy_file(source, dir / source.filename());
    fs::current_path(dir);
    host_options opts;
    opts.headless = true;
    opts.frames = frames;
    opts.no_audio = no_audio;
    opts.wav = (dir / "sound.wav").string();
    std::vector<std::string> args = {"corvale", source.filename().string()};
    args.insert(args.end(), switches.begin(), switches.end());
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    run_headless(opts, static_cast<int>(args.size()), argv.data());
    const bool ok = wav_read(opts.wav, out);
    fs::current_path(old_cwd);
    fs::remove_all(dir);
    return ok;
}

// The first sample where a short window is clearly louder than the floor.
size_t onset(const wav_sound &w, size_t from, double threshold) {
    const size_t win = 256;
    for (size_t i = from; i + win <= w.mono.size(); i += win / 4)
        if (sound_rms(w.mono, i, win) > threshold) return i;
    return w.mono.size();
}

// The demo cartridge's tune (demo/README.md): tone 0 plays eight notes of 16 frames each,
// then rests 64 frames; the 192-frame cycle repeats.
struct demo_note {
    const char *name;
    uint16_t divider;
};
const demo_note demo_tune[8] = {{"C5", 214}, {"E5", 170}, {"G5", 143}, {"C6", 107},
                                {"A5", 127}, {"F5", 160}, {"D5", 190}, {"C5", 214}};

class DemoTune : public ::testing::Test {
  protected:
    // Start-up measures the machine's speed for a while before the game runs; then the demo
    // needs some frames to reach its first note.
    static constexpr long FRAMES = 2600;

    // Checks two whole cycles after the first note: the pitch of every note (the expected
    // pitch for a divider given by pitch_of) and silence in the rests.
    void check_cycles(const wav_sound &w, double (*pitch_of)(uint16_t), double note_floor,
                      double rest_ceiling) {
        const double frame = FRAME_SECONDS * w.rate;
        const size_t first = onset(w, 0, note_floor);
        ASSERT_LT(first + 2 * 192 * frame, w.mono.size()) << "the tune did not play long enough";
        for (int cycle = 0; cycle < 2; ++cycle) {
            const double base = first + cycle * 192 * frame;
            for (int k = 0; k < 8; ++k) {
                const size_t b = static_cast<size_t>(base + (16 * k + 3) * frame);
                const size_t n = static_cast<size_t>(10 * frame);
                const double want = pitch_of(demo_tune[k].divider);
                EXPECT_NEAR(sound_pitch(w.mono, b, n, w.rate, 80, 3000), want, want * 0.02)
                    << "cycle " << cycle << " note " << k << " " << demo_tune[k].name;
                EXPECT_GT(sound_rms(w.mono, b, n), note_floor);
            }
            const size_t rest = static_cast<size_t>(base + (128 + 3) * frame);
            EXPECT_LT(sound_rms(w.mono, rest, static_cast<size_t>(58 * frame)), rest_ceiling)
                << "rest of cycle " << cycle;
        }
    }
};

TEST_F(DemoTune, OnTheOplTheNotesHaveTheConsolesPitches) {
    wav_sound w;
    ASSERT_TRUE(play_image("roms/demo.sms", {}, FRAMES, false, &w));
    ASSERT_EQ(w.rate, 44100);
    // The SN76489 pitch: the Z80 clock / (32 x divider). Full attenuation leaves the OPL
    // voice keyed at its highest total level, some 47 dB down: far below the notes.
    check_cycles(
        w, [](uint16_t d) { return Z80_CLOCK / (32.0 * d); }, 0.02, 0.002);
}

TEST_F(DemoTune, WithoutTheChipTheSpeakerPlaysTheTuneAsASquareWave) {
    wav_sound w;
    ASSERT_TRUE(play_image("roms/demo.sms", {}, FRAMES, true, &w));
    // The speaker's rule: 117283 / divider Hz, through the timer's 1193180 Hz divisor. The
    // rests switch the speaker off: nothing at all.
    check_cycles(
        w,
        [](uint16_t d) {
            const uint32_t f = 117283 / d;
            return 1193182.0 / (1193180 / f);
        },
        0.02, 1e-9);
    // A square wave: between the edges every sample sits at one of two levels.
    const size_t first = onset(w, 0, 0.02);
    const size_t n = static_cast<size_t>(10 * FRAME_SECONDS * w.rate);
    float peak = 0;
    for (size_t i = first; i < first + n; ++i)
        peak = std::max(peak, std::fabs(w.mono[i]));
    size_t at_levels = 0;
    for (size_t i = first; i < first + n; ++i)
        if (std::fabs(std::fabs(w.mono[i]) - peak) < 0.05f * peak) ++at_levels;
    EXPECT_GT(at_levels, n * 95 / 100);
}

// The YM2413 notes keyed on, as the game's own register file says, from one moment on.
struct fm_chord {
    uint64_t line;             // scan line count when it began
    std::vector<double> notes; // pitches in Hz of the keyed melodic channels
};
std::vector<fm_chord> fm_timeline;

std::vector<double> keyed_fm_notes() {
    std::vector<double> notes;
    const int channels = (ym_regs[YM_REG_RHYTHM] & YM_RHYTHM_ON) ? 6 : 9;
    for (int c = 0; c < channels; ++c) {
        const uint8_t kb = ym_regs[0x20 + c];
        if (!(kb & 0x10) || (ym_regs[0x30 + c] & 0x0F) == 0x0F) continue;
        const int fnum = (kb & 1) << 8 | ym_regs[0x10 + c];
        // The YM2413's pitch: F-number x (clock / 72) x 2^block / 2^19.
        notes.push_back(fnum * (Z80_CLOCK / 72) * (1 << ((kb >> 1) & 7)) / (1 << 19));
    }
    return notes;
}

// Every OPL data write is a moment at which the game may have changed a note.
void note_fm_state(uint16_t port, uint8_t) {
    if (port != 0x389) return;
    std::vector<double> notes = keyed_fm_notes();
    if (fm_timeline.empty() || fm_timeline.back().notes != notes)
        fm_timeline.push_back({pc_scanline_count(), std::move(notes)});
}

TEST(FmMusic, JapaneseMachineWithTheFmUnitPlaysTheNotesTheGameKeys) {
    fm_timeline.clear();
    pc_port_write_watch = note_fm_state;
    wav_sound w;
    const bool played =
        play_image("../shared/roms/sms/homebrew/MBMlib_04-sverx_FM.sms", {"/jap"}, 1900, false, &w);
    pc_port_write_watch = nullptr;
    ASSERT_TRUE(played);
    EXPECT_EQ(fm_active, 1);
    // Every stretch of at least 0.12 s with the same chord (the music changes every 7 frames):
    // the strongest partial of the sound lies within 2% of one of its notes.
    const double samples_per_line = 228 / Z80_CLOCK * w.rate;
    int stretches = 0;
    for (size_t i = 0; i + 1 < fm_timeline.size(); ++i) {
        const auto &chord = fm_timeline[i];
        const size_t b = static_cast<size_t>(chord.line * samples_per_line);
        const size_t e = static_cast<size_t>(fm_timeline[i + 1].line * samples_per_line);
        if (chord.notes.empty() || e - b < size_t(0.12 * w.rate) || e > w.mono.size()) continue;
        const size_t n = static_cast<size_t>(0.09 * w.rate);
        const size_t from = b + (e - b - n) / 2;
        ++stretches;
        EXPECT_GT(sound_rms(w.mono, from, n), 0.01) << "chord at line " << chord.line;
        const double peak = sound_spectral_peak(w.mono, from, n, w.rate, 40, 2500);
        bool near = false;
        for (double f : chord.notes)
            if (std::fabs(peak - f) <= 0.02 * f) near = true;
        EXPECT_TRUE(near) << "chord at line " << chord.line << ": strongest partial " << peak;
    }
    EXPECT_GE(stretches, 5);
}

} // namespace
