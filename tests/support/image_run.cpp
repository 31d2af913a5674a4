// Headless image runs for the whole-image picture tests: the machine is reset, the image paged
// in and the Z80 run as the run loop runs it, with every frame drawn, until the headless front
// end's frame count ends it.
#include "support/image_run.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "core/machine.h"
#include "core/run_loop.h"
#include "host/pc_internal.h"
#include "core/settings.h"
#include "input/keyboard.h"
#include "video/display.h"
#include "video/render.h"
#include "video/scheduler.h"
#include "video/vdp.h"
#include "z80/z80.h"

uint64_t picture_hash(const pc_picture &picture) {
    std::vector<uint8_t> rgb(64000 * 3);
    pc_picture_rgb(picture, rgb.data());
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : rgb) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

rgb8 picture_colour(const pc_picture &picture, int x, int y) {
    uint8_t entry = picture.pixels[y * 320 + x];
    return {pc_dac_8bit(picture.dac[entry][0]), pc_dac_8bit(picture.dac[entry][1]),
            pc_dac_8bit(picture.dac[entry][2])};
}

bool text_contains(const image_run_result &result, const std::string &s) {
    for (const auto &row : result.text)
        if (row.find(s) != std::string::npos) return true;
    return false;
}

static std::vector<std::string> name_table_text(int offset) {
    std::vector<std::string> rows;
    for (int r = 0; r < 28; ++r) {
        std::string row;
        for (int c = 0; c < 32; ++c) {
            int tile = (name_table[r * 64 + 2 * c] | name_table[r * 64 + 2 * c + 1] << 8) & 0x1FF;
            int ch = tile + offset;
            row += (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

static bool read_pages(const std::string &path, std::vector<std::vector<uint8_t>> &pages) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    size_t skip = bytes.size() % ROM_PAGE_SIZE == 512 ? 512 : 0; // a copier's header
    for (size_t at = skip; at < bytes.size() && pages.size() < MAX_ROM_PAGES; at += ROM_PAGE_SIZE) {
        pages.emplace_back(ROM_PAGE_SIZE, 0xFF);
        std::memcpy(pages.back().data(), bytes.data() + at,
                    std::min<size_t>(ROM_PAGE_SIZE, bytes.size() - at));
    }
    return !pages.empty();
}

image_run_result run_image(const std::string &path, const image_run_options &options) {
    image_run_result result;
    std::vector<std::vector<uint8_t>> pages;
    if (!read_pages(path, pages)) return result;

    settings_defaults("corvale");
    emu_settings.keepspeed = 0; // every frame drawn, whatever the game writes to register 4
    for (const auto &s : options.switches) {
        if (s == "/approx") emu_settings.colourapprox = 1;
        if (s == "/ggbig") emu_settings.ggscreen = 1;
    }
    allocate_machine_memory();
    host_options host;
    host.headless = true;
    host.frames = options.frames;
    pc_init(host);
    std::string error;
    if (options.keys.empty() || pc_load_key_script(options.keys, &error)) {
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
        decode_all_rows();
        kbd_hook();
        result.started = true;
        frameskip_count = 0;
        run_state = RUN_EMULATE;
        while (run_state == RUN_EMULATE) {
            if (gg_mode)
                run_z80_gg();
            else
                run_z80_sms();
        }
        result.frames = pc_frame_count();
        result.text = name_table_text(options.text_offset);
        pc_read_published(&result.picture);
        result.hash = picture_hash(result.picture);
        kbd_unhook();
        display_shutdown();
    }
    pc_shutdown();
    for (auto &page : rom_pages)
        page = nullptr;
    rom_page_count = 0;
    free_machine_memory();
    gg_cart = gg_mode = 0;
    run_state = RUN_EMULATE;
    return result;
}

image_run_result run_program_image(const std::string &path, const image_run_options &options) {
    namespace fs = std::filesystem;
    image_run_result result;
    char pattern[] = "/tmp/corvale_image_XXXXXX";
    if (!mkdtemp(pattern)) return result;
    fs::path dir = pattern;
    fs::path image = dir / fs::path(path).filename();
    std::error_code error;
    fs::copy_file(path, image, error);
    if (error) {
        fs::remove_all(dir);
        return result;
    }
    host_options host;
    host.headless = true;
    host.frames = -1; // set once start-up is over
    pc_init(host);
    std::string key_error;
    if (!options.keys.empty() && !pc_load_key_script(options.keys, &key_error)) {
        pc_shutdown();
        fs::remove_all(dir);
        return result;
    }
    std::vector<std::string> args = {"corvale", "/frame", "1", "/speed", "65535"};
    args.insert(args.end(), options.switches.begin(), options.switches.end());
    args.push_back(image.string());
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (start_up(static_cast<int>(args.size()), argv.data())) {
        result.started = cart_loaded != 0;
        pc_core.frames = 0;
        pc_core.frame_limit = options.frames;
        run_loop();
        result.frames = pc_frame_count();
        if (VRAM && name_table) result.text = name_table_text(options.text_offset);
        pc_read_published(&result.picture);
        result.hash = picture_hash(result.picture);
        shut_down();
    }
    pc_shutdown();
    fs::remove_all(dir);
    return result;
}
