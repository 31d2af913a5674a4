// See rom_boot.h.
#include "support/rom_boot.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/machine.h"
#include "core/settings.h"
#include "host/front_end.h"
#include "input/keyboard.h"
#include "sound/psg.h"
#include "video/display.h"
#include "video/render.h"
#include "video/scheduler.h"
#include "video/vdp.h"
#include "z80/z80.h"

namespace {

std::vector<std::vector<uint8_t>> pages;
bool running = false;

bool read_image(const char *path) {
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    // A copier header of 512 bytes stands before some images.
    const size_t skip = bytes.size() % ROM_PAGE_SIZE == 512 ? 512 : 0;
    pages.clear();
    for (size_t at = skip; at < bytes.size() && pages.size() < MAX_ROM_PAGES; at += ROM_PAGE_SIZE) {
        pages.emplace_back(ROM_PAGE_SIZE, 0xFF);
        const size_t n = std::min<size_t>(ROM_PAGE_SIZE, bytes.size() - at);
        std::memcpy(pages.back().data(), bytes.data() + at, n);
    }
    return !pages.empty();
}

} // namespace

bool rom_boot_run(const char *path, const rom_boot_options &options) {
    rom_boot_end();
    if (!read_image(path)) return false;
    settings_defaults("corvale");
    emu_settings.lineintmode = options.lineintmode;
    emu_settings.lines_per_frame = options.lines_per_frame;
    allocate_machine_memory();
    host_options host;
    host.headless = true;
    host.frames = options.frames;
    pc_init(host);
    std::string error;
    if (!options.keys.empty() && !pc_load_key_script(options.keys, &error)) return false;
    if (options.sound) {
        pc_audio_capture_start(44100);
        opl_found = opl_detect();
    }

    const size_t length = std::strlen(path);
    gg_cart = length > 3 && std::strcmp(path + length - 3, ".gg") == 0;
    gg_mode = gg_cart;
    machine_reset();
    for (size_t p = 0; p < pages.size(); ++p)
        rom_pages[p] = pages[p].data();
    rom_page_count = static_cast<uint16_t>(pages.size());
    unsigned span = 1;
    while (span < pages.size())
        span <<= 1;
    bank_mask = static_cast<uint8_t>(span - 1);
    set_initial_map();
    evram_source = VRAM; // the tiles come from this machine's VRAM
    display_init();
    clear_screen();
    kbd_hook();
    running = true;

    frameskip_count = 0;
    irq_lines = 0;
    run_state = RUN_EMULATE;
    while (run_state == RUN_EMULATE) {
        if (gg_mode)
            run_z80_gg();
        else
            run_z80_sms();
    }
    return true;
}

void rom_boot_end() {
    if (!running) return;
    running = false;
    kbd_unhook();
    display_shutdown();
    pc_shutdown();
    for (auto &page : rom_pages)
        page = nullptr;
    rom_page_count = 0;
    free_machine_memory();
    evram_source = nullptr;
    gg_cart = gg_mode = 0;
    run_state = RUN_EMULATE;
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
