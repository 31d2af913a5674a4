// The project's own demo cartridge (roms/demo.sms, source in demo/) run headless from
// power-on: the picture it draws, the sprites and the ship that follows the pad, and the
// pitches of its tune. demo/README.md states everything checked here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine.h"
#include "host/front_end.h"
#include "host/pc.h"
#include "support/pitch.h"
#include "support/rom_boot.h"
#include "video/display.h"

namespace {

constexpr int RATE = 44100;
constexpr uint8_t BORDER = 0x40; // host index of the border colour (colour approximation off)

struct demo_state {
    uint8_t pic[192][256]; // host palette indices of the 192 picture lines
    uint8_t ram[0x100];    // 0xC000-0xC0FF
    uint8_t sat[0x100];    // VRAM 0x3F00-0x3FFF
    uint8_t cram[32];
    std::vector<int16_t> sound;
    std::vector<uint8_t> rgb; // the published picture, 320 x 200, as a viewer sees it
};

// Runs the demo from power-on for the given number of frames with a key script.
void run_demo(long frames, const std::string &keys, bool sound, demo_state *out) {
    rom_boot_options options;
    options.frames = frames;
    options.keys = keys;
    options.sound = sound;
    ASSERT_TRUE(rom_boot_run("roms/demo.sms", options));
    for (int line = 0; line < 192; ++line)
        std::memcpy(out->pic[line], scr_line[line], 256);
    std::memcpy(out->ram, RAM_C000, sizeof out->ram);
    std::memcpy(out->sat, VRAM + 0x3F00, sizeof out->sat);
    std::memcpy(out->cram, VPAL, sizeof out->cram);
    if (sound) out->sound = pc_audio_captured();
    static pc_picture picture;
    pc_read_published(&picture);
    out->rgb.resize(64000 * 3);
    pc_picture_rgb(picture, out->rgb.data());
    rom_boot_end();
}

uint16_t frame_count(const demo_state &s) {
    return static_cast<uint16_t>(s.ram[0] | s.ram[1] << 8);
}

// The demo's glyphs for the letters it draws (the font table of demo/demo.asm).
const uint8_t *glyph(char c) {
    static const struct {
        char c;
        uint8_t rows[8];
    } font[] = {
        {'A', {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
        {'C', {0x3C, 0x66, 0xC0, 0xC0, 0xC0, 0x66, 0x3C, 0x00}},
        {'D', {0xF8, 0xCC, 0xC6, 0xC6, 0xC6, 0xCC, 0xF8, 0x00}},
        {'E', {0xFE, 0xC0, 0xC0, 0xFC, 0xC0, 0xC0, 0xFE, 0x00}},
        {'G', {0x3C, 0x66, 0xC0, 0xCE, 0xC6, 0x66, 0x3E, 0x00}},
        {'I', {0x7C, 0x38, 0x38, 0x38, 0x38, 0x38, 0x7C, 0x00}},
        {'L', {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xFE, 0x00}},
        {'M', {0xC6, 0xEE, 0xFE, 0xD6, 0xC6, 0xC6, 0xC6, 0x00}},
        {'O', {0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0x00}},
        {'R', {0xFC, 0xC6, 0xC6, 0xFC, 0xD8, 0xCC, 0xC6, 0x00}},
        {'T', {0xFE, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x00}},
        {'V', {0xC6, 0xC6, 0xC6, 0xC6, 0x6C, 0x38, 0x10, 0x00}},
    };
    static const uint8_t blank[8] = {};
    for (const auto &g : font)
        if (g.c == c) return g.rows;
    return blank;
}

// The background colour the demo's README gives for picture line L, screen x, frame count F.
int expected_background(int L, int x, int F) {
    if (x < 8) return BORDER;
    if (L < 8 || (L >= 56 && L < 64)) return 8 + (x >> 3) % 6;
    if (L < 64) {
        if (L >= 16 && L < 32 && x >= 72 && x < 184) {
            const int k = (x - 72) / 16, b = (x - 72) % 16 / 2, r = (L - 16) / 2;
            return (glyph("CORVALE"[k])[r] >> (7 - b)) & 1 ? 1 : 0;
        }
        if (L >= 40 && L < 48 && x >= 72 && x < 184) {
            const char c = "DEMO CARTRIDGE"[(x - 72) / 8];
            return (glyph(c)[L - 40] >> (7 - (x & 7))) & 1 ? 2 : 0;
        }
        return 0;
    }
    const int xs = L < 72 ? x : L < 144 ? (x + F) & 255 : (x + 2 * F) & 255;
    if (L < 136) return 3 + (((xs >> 3) + (L >> 3)) & 1);
    return ((xs + L) & 7) < 4 ? 5 : 6;
}

// Pixels under any sprite of the table (8 x 8 each, list ended by Y = 0xD0).
std::vector<std::vector<bool>> sprite_cover(const demo_state &s) {
    std::vector<std::vector<bool>> cover(192, std::vector<bool>(256, false));
    for (int n = 0; n < 64 && s.sat[n] != 0xD0; ++n) {
        const int top = s.sat[n] + 1, left = s.sat[0x80 + 2 * n];
        for (int y = top; y < top + 8 && y < 192; ++y)
            for (int x = left; x < left + 8 && x < 256; ++x)
                cover[y][x] = true;
    }
    return cover;
}

uint64_t picture_hash(const demo_state &s) {
    uint64_t h = 1469598103934665603ULL;
    for (int L = 0; L < 192; ++L)
        for (int x = 0; x < 256; ++x)
            h = (h ^ s.pic[L][x]) * 1099511628211ULL;
    return h;
}

// The balls' documented motion, run for the given number of frames.
struct ball {
    int x, y, dx, dy;
};
std::vector<ball> balls_after(int frames) {
    std::vector<ball> b = {{16, 70, 1, 1},     {48, 90, 2, 1},    {80, 110, -1, 2},
                           {112, 130, 1, -1},  {144, 150, -2, 1}, {176, 170, 1, -2},
                           {208, 100, -1, -1}, {232, 80, 2, 2}};
    for (int f = 0; f < frames; ++f)
        for (auto &o : b) {
            if (o.x + o.dx < 8 || o.x + o.dx > 240)
                o.dx = -o.dx;
            else
                o.x += o.dx;
            if (o.y + o.dy < 64 || o.y + o.dy > 182)
                o.dy = -o.dy;
            else
                o.y += o.dy;
        }
    return b;
}

TEST(DemoCartridge, PictureAfter300FramesShowsTitleBandsAndSplits) {
    demo_state s;
    run_demo(300, "", false, &s);
    // The set-up (16 KB of VRAM cleared, tiles and name table written with the display off)
    // takes the first 18 frames; then the demo updates once per frame.
    const int F = frame_count(s);
    ASSERT_EQ(F, 282);

    // The scroll values kept for the two lower bands.
    EXPECT_EQ(s.ram[0x10], static_cast<uint8_t>(-F));
    EXPECT_EQ(s.ram[0x11], static_cast<uint8_t>(-2 * F));

    // Every background pixel not under a sprite is the documented colour: the rainbow bars,
    // the yellow large and white small titles, the unscrolled band down to line 71, then the
    // checkerboard and stripes scrolled by F and 2F.
    const auto cover = sprite_cover(s);
    int wrong = 0, title_pixels = 0;
    for (int L = 0; L < 192; ++L)
        for (int x = 0; x < 256; ++x) {
            if (cover[L][x]) continue;
            const int want = expected_background(L, x, F);
            if (want == 1) ++title_pixels;
            if (s.pic[L][x] != want && ++wrong <= 10)
                ADD_FAILURE() << "line " << L << " x " << x << ": " << int(s.pic[L][x])
                              << ", expected " << want;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(title_pixels, 500);

    // The checks above see the splits at lines 72 and 144 only where the bands differ: the
    // middle band's shift against the top one is hidden when F is a multiple of 16, the bottom
    // band's against the middle one when it is a multiple of 8.
    EXPECT_NE(F % 8, 0) << "this frame count hides the splits";

    // Colour RAM: the fixed entries and the rainbow rotated by the phase of the frame before.
    const uint8_t fixed[8] = {0x10, 0x0F, 0x3F, 0x04, 0x08, 0x15, 0x2A, 0x00};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s.cram[i], fixed[i]) << "colour " << i;
    const uint8_t rainbow[6] = {0x03, 0x0F, 0x0C, 0x3C, 0x30, 0x33};
    const int p = ((F - 1) / 8) % 6;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.cram[8 + i], rainbow[(i + p) % 6]) << "colour " << 8 + i;
    EXPECT_EQ(s.ram[0x08], (F / 8) % 6);
    EXPECT_EQ(s.cram[16], 0x02) << "the bottom band's border, until the next frame interrupt";
    EXPECT_EQ(s.cram[17], 0x3F);
    EXPECT_EQ(s.cram[18], 0x03);

    // Sprites: the ship untouched at (120, 150) in red, three trail dots inside it, eight
    // balls where the documented motion puts them after F - 1 frames, the list ended at 15.
    const uint8_t ship_y[4] = {150, 150, 158, 158}, ship_x[4] = {120, 128, 120, 128};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(s.sat[n], ship_y[n]);
        EXPECT_EQ(s.sat[0x80 + 2 * n], ship_x[n]);
        EXPECT_EQ(s.sat[0x81 + 2 * n], n);
    }
    for (int n = 4; n < 7; ++n) {
        EXPECT_EQ(s.sat[n], 154);
        EXPECT_EQ(s.sat[0x80 + 2 * n], 124);
        EXPECT_EQ(s.sat[0x81 + 2 * n], 8);
    }
    const auto balls = balls_after(F - 1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s.sat[7 + i], balls[i].y) << "ball " << i;
        EXPECT_EQ(s.sat[0x80 + 2 * (7 + i)], balls[i].x) << "ball " << i;
        EXPECT_EQ(s.sat[0x81 + 2 * (7 + i)], 9 + i % 4) << "ball " << i;
    }
    EXPECT_EQ(s.sat[15], 0xD0);
    // The ship's diamond: white tip at line 151, red across line 158 between white edges.
    EXPECT_EQ(s.pic[151][127], 17);
    EXPECT_EQ(s.pic[151][128], 17);
    EXPECT_EQ(s.pic[158][120], 17);
    EXPECT_EQ(s.pic[158][128], 18);
    EXPECT_EQ(s.pic[158][135], 17);

    // The whole frame as looked at: rainbow bars on lines 0-7 and 56-63, "CORVALE" in large
    // yellow letters and "DEMO CARTRIDGE" in small white ones on dark blue, a green
    // checkerboard with a step at line 72 and grey diagonal stripes with a step at line 144,
    // the red diamond ship in the middle of the stripes, eight coloured balls, a black left
    // column.
    EXPECT_EQ(picture_hash(s), 0xa8020e1693c012b9ULL);
}

// The border (colour 16) changes at each line interrupt: black beside lines 0-71, blue (0x20)
// beside lines 72-143, dark red (0x02) beside lines 144-191, and the picture's host rows show
// it so: the overscan area left of the picture (host column 0) and the blanked left column
// (picture x 0-7, host columns 32-39). Picture line L is host row L + 4; the rows above the
// picture are drawn with its first line, those below with its last.
TEST(DemoCartridge, BorderChangesColourAtEachSplit) {
    demo_state s;
    run_demo(300, "", false, &s);
    // Components 0-3 of a 00BBGGRR colour on the monitor: 0, 31, 47, 63 widened to 8 bits.
    const uint8_t level[4] = {0, 125, 190, 255};
    auto colour = [&](uint8_t c) {
        return std::vector<uint8_t>{level[c & 3], level[(c >> 2) & 3], level[(c >> 4) & 3]};
    };
    auto shown = [&](int x, int y) {
        const uint8_t *p = &s.rgb[3 * (y * 320 + x)];
        return std::vector<uint8_t>(p, p + 3);
    };
    for (int y = 0; y < 200; ++y) {
        const int L = y - 4;
        const uint8_t border = L < 72 ? 0x00 : L < 144 ? 0x20 : 0x02;
        for (int x : {0, 20, 32, 39, 300, 319})
            ASSERT_EQ(shown(x, y), colour(border)) << "host row " << y << " column " << x;
    }
    // The rest of the picture keeps its colours across the splits: the checkerboard's dark
    // green (colour 3, 0x04) above and below line 72.
    for (int L : {70, 75})
        for (int x = 8; x < 256; ++x)
            if (s.pic[L][x] == 3) {
                ASSERT_EQ(shown(32 + x, L + 4), colour(0x04)) << L << "," << x;
            }
}

TEST(DemoCartridge, ShipFollowsThePadWithItsTrail) {
    // Left held from frame 250 and button 1 from frame 200, both until the end.
    demo_state s;
    run_demo(300, "250-400:left 200-400:alt", false, &s);
    EXPECT_EQ(s.ram[0x05], 0xEB); // port 0xDC: left (bit 2) and button 1 (bit 4) pressed

    const int X = s.sat[0x80], moved = 120 - X;
    EXPECT_EQ(moved % 2, 0);
    EXPECT_GE(moved, 2 * 40) << "about 50 frames of two pixels";
    EXPECT_LE(moved, 2 * 56);
    // The ship keeps its line and shows tiles 4-7, the green-filled diamond.
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(s.sat[n], n < 2 ? 150 : 158);
        EXPECT_EQ(s.sat[0x80 + 2 * n], X + (n & 1) * 8);
        EXPECT_EQ(s.sat[0x81 + 2 * n], 4 + n);
    }
    EXPECT_EQ(s.pic[158][X + 8], 20);
    EXPECT_EQ(s.pic[158][X], 17);
    // The dots show where the ship was 8, 16 and 24 frames before: 16, 32, 48 pixels behind.
    for (int k = 1; k <= 3; ++k) {
        const int n = 3 + k;
        EXPECT_EQ(s.sat[n], 154) << "dot " << k;
        EXPECT_EQ(s.sat[0x80 + 2 * n], X + 4 + 16 * k) << "dot " << k;
        // The ring's top row: white at its columns 2-5.
        if (X + 4 + 16 * k >= 16) {
            EXPECT_EQ(s.pic[156][X + 4 + 16 * k + 2], 17) << "dot " << k;
        }
    }
}

TEST(DemoCartridge, TunePlaysItsEightNotesThenASilence) {
    demo_state s;
    run_demo(300, "", true, &s);
    const auto mono = mix_to_mono(s.sound, 2);
    ASSERT_GT(mono.size(), static_cast<size_t>(RATE * 4));

    // Loudness in 10 ms windows: the first note starts the sound, the rest is the first long
    // quiet stretch after it, and the tune comes back after the rest.
    const size_t win = RATE / 100, count = mono.size() / win;
    std::vector<double> rms(count);
    double loudest = 0;
    for (size_t w = 0; w < count; ++w) {
        rms[w] = sound_rms(mono, w * win, win);
        loudest = std::max(loudest, rms[w]);
    }
    ASSERT_GT(loudest, 0.01);
    const double quiet = loudest / 10;
    size_t start = 0;
    while (start < count && rms[start] < quiet)
        ++start;
    size_t gap = start;
    while (gap < count && rms[gap] >= quiet)
        ++gap;
    size_t back = gap;
    while (back < count && rms[back] < quiet)
        ++back;
    ASSERT_LT(back, count) << "the tune never came back after its rest";
    // 128 frames of notes, then 64 of silence.
    const double notes_len = static_cast<double>(gap - start), rest_len = back - gap;
    EXPECT_NEAR(rest_len / notes_len, 0.5, 0.05);

    const int dividers[8] = {214, 170, 143, 107, 127, 160, 190, 214};
    for (int k = 0; k < 8; ++k) {
        const double want = 3579545.0 / (32.0 * dividers[k]);
        const size_t from = (start + static_cast<size_t>(notes_len * (k + 0.25) / 8)) * win;
        const size_t len = static_cast<size_t>(notes_len / 16) * win;
        const double got = sound_pitch(mono, from, len, RATE, 300, 1500);
        EXPECT_NEAR(got, want, want * 0.015) << "note " << k << ", divider " << dividers[k];
    }
}

TEST(DemoCartridge, PauseButtonFreezesTheDemoUntilPressedAgain) {
    // The pause key (space) raises the NMI at frame 100 and again at frame 150: the 50 frames
    // between are not counted, nothing moves, and the tune is silent.
    demo_state s;
    run_demo(300, "100:space 150:space", true, &s);
    EXPECT_EQ(frame_count(s), 282 - 50);
    EXPECT_EQ(s.ram[3], 0); // running again
    const auto balls = balls_after(282 - 50);
    EXPECT_EQ(s.ram[0x50], balls[0].x);
    EXPECT_EQ(s.ram[0x51], balls[0].y);

    // The capture covers the 300 frames; the note playing at frame 100 stops until frame 150
    // and then goes on.
    const auto mono = mix_to_mono(s.sound, 2);
    const double per_frame = mono.size() / 300.0;
    auto loudness = [&](int first, int last) {
        return sound_rms(mono, static_cast<size_t>(first * per_frame),
                         static_cast<size_t>((last - first) * per_frame));
    };
    const double before = loudness(70, 95), during = loudness(105, 145), after = loudness(155, 180);
    EXPECT_GT(before, 0.01);
    EXPECT_LT(during, before / 20);
    EXPECT_GT(after, before / 2);
}

} // namespace
