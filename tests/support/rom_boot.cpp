// See rom_boot.h.
#include "support/rom_boot.h"
#include "support/image_boot.h"

#include <vector>

#include "core/machine.h"
#include "core/settings.h"
#include "host/front_end.h"
#include "sound/psg.h"
#include "video/render.h"
#include "video/scheduler.h"
#include "video/vdp.h"

namespace {

std::vector<std::vector<uint8_t>> pages;
bool running = false;

} // namespace

bool rom_boot_run(const char *path, const rom_boot_options &options) {
    rom_boot_end();
    if (!read_image_pages(path, pages)) return false;
    settings_defaults("corvale");
    emu_settings.lineintmode = options.lineintmode;
    emu_settings.lines_per_frame = options.lines_per_frame;
    if (!start_image_pc(options.frames, options.keys)) return false;
    if (options.sound) {
        pc_audio_capture_start(44100);
        opl_found = opl_detect();
    }

    evram_source = VRAM; // the tiles come from this machine's VRAM
    boot_image(path, pages);
    running = true;

    irq_lines = 0;
    run_image_frames();
    return true;
}

void rom_boot_end() {
    if (!running) return;
    running = false;
    unboot_image();
    pc_shutdown();
    release_image(); // this also puts the tiles' source back to its default
}

std::string rom_boot_text(int row, int column, int count, int char_offset) {
    std::string text;
    for (int c = column; c < column + count && c < 32; ++c) {
        const uint8_t *entry = name_table + row * 64 + c * 2;
        const int tile = entry[0] | ((entry[1] & 1) << 8);
        text += tile == 0 ? ' ' : static_cast<char>(tile + char_offset);
    }
    return text;
}

bool rom_boot_screen_has(const std::string &text, int char_offset) {
    for (int row = 0; row < 28; ++row)
        if (rom_boot_text(row, 0, 32, char_offset).find(text) != std::string::npos) return true;
    return false;
}
