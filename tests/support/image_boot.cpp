// See image_boot.h.
#include "support/image_boot.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "core/settings.h"
#include "host/front_end.h"
#include "input/keyboard.h"
#include "video/display.h"
#include "video/render.h"
#include "video/scheduler.h"
#include "z80/z80.h"

bool read_image_pages(const std::string &path, std::vector<std::vector<uint8_t>> &pages) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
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

bool start_image_pc(long frames, const std::string &keys) {
    allocate_machine_memory();
    host_options host;
    host.headless = true;
    host.frames = frames;
    pc_init(host);
    std::string error;
    return keys.empty() || pc_load_key_script(keys, &error);
}

void boot_image(const std::string &path, std::vector<std::vector<uint8_t>> &pages) {
    gg_cart = path.size() > 3 && path.compare(path.size() - 3, 3, ".gg") == 0;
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
    display_init();
    clear_screen();
    kbd_hook();
}

void run_image_frames() {
    frameskip_count = 0;
    run_state = RUN_EMULATE;
    while (run_state == RUN_EMULATE) {
        if (gg_mode)
            run_z80_gg();
        else
            run_z80_sms();
    }
}

void unboot_image() {
    kbd_unhook();
    display_shutdown();
}

void release_image() {
    for (auto &page : rom_pages)
        page = nullptr;
    rom_page_count = 0;
    free_machine_memory();
    gg_cart = gg_mode = 0;
    run_state = RUN_EMULATE;
}
