// Renderer benchmark: draws whole frames of a busy synthetic picture (every tile different,
// scrolled, 64 sprites, some flipped and priority tiles) and prints the drawing cost per frame.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "core/settings.h"
#include "video/display.h"
#include "video/render.h"
#include "video/vdp.h"

static double frames_per_second(int frames, bool gg) {
    gg_cart = gg;
    gg_mode = gg;
    machine_reset();
    build_scr_line();
    evram_source = VRAM;
    uint32_t seed = 12345;
    auto rnd = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < 0x3800; ++i)
        VRAM[i] = uint8_t(rnd());
    for (int i = 0; i < 28 * 32; ++i) {
        unsigned entry = rnd() & 0x1FFF;
        VRAM[0x3800 + 2 * i] = uint8_t(entry);
        VRAM[0x3800 + 2 * i + 1] = uint8_t(entry >> 8);
    }
    for (int n = 0; n < 64; ++n) {
        VRAM[0x3F00 + n] = uint8_t(n * 3);
        VRAM[0x3F80 + 2 * n] = uint8_t(rnd());
        VRAM[0x3F80 + 2 * n + 1] = uint8_t(rnd());
    }
    decode_all_rows();
    display_on = 1;
    hscroll = 13;
    vscroll = 21;
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        hscroll = uint8_t(f);
        // A few tile rows change every frame, as in a game.
        for (int k = 0; k < 16; ++k) {
            unsigned r = (f * 16 + k) & 0x7FF;
            if (!row_dirty[r]) {
                row_dirty[r] = 1;
                dirty_rows[dirty_count++] = uint16_t(r);
                dirty_rows[dirty_count] = VDP_ROWS_END;
            }
        }
        for (int line = 0; line < PICTURE_LINES; ++line)
            render_line(uint8_t(line));
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return frames / took.count();
}

int main(int argc, char** argv) {
    settings_defaults("bench");
    allocate_machine_memory();
    display_init();
    const int frames = argc > 1 ? std::atoi(argv[1]) : 20000;
    // A second argument of "sms" runs only the Master System picture with palette indices.
    bool only_sms = argc > 2 && std::strcmp(argv[2], "sms") == 0;
    for (uint8_t approx : {0, 1}) {
        if (only_sms && approx) break;
        emu_settings.colourapprox = approx;
        double sms = frames_per_second(frames, false);
        double gg = only_sms ? 1 : frames_per_second(frames, true);
        std::printf("colourapprox %d: Master System %.0f frames/s (%.1f us/frame), "
                    "Game Gear %.0f frames/s (%.1f us/frame)\n",
                    approx, sms, 1e6 / sms, gg, 1e6 / gg);
    }
    display_shutdown();
    free_machine_memory();
    return 0;
}
