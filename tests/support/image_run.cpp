// Headless image runs for the whole-image picture tests: the machine is reset, the image paged
// in and the Z80 run as the run loop runs it, with every frame drawn, until the headless front
// end's frame count ends it.
#include "support/image_run.h"
#include "support/image_boot.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "core/machine.h"
#include "core/run_loop.h"
#include "host/pc_internal.h"
#include "core/settings.h"
#include "video/render.h"
#include "video/vdp.h"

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
    const uint8_t *c = pc_row_dac(picture, y)[picture.pixels[y * 320 + x]];
    return {pc_dac_8bit(c[0]), pc_dac_8bit(c[1]), pc_dac_8bit(c[2])};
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

image_run_result run_image(const std::string &path, const image_run_options &options) {
    image_run_result result;
    std::vector<std::vector<uint8_t>> pages;
    if (!read_image_pages(path, pages)) return result;

    settings_defaults("corvale");
    emu_settings.keepspeed = 0; // every frame drawn, whatever the game writes to register 4
    for (const auto &s : options.switches) {
        if (s == "/approx") emu_settings.colourapprox = 1;
        if (s == "/ggbig") emu_settings.ggscreen = 1;
    }
    if (start_image_pc(options.frames, options.keys)) {
        boot_image(path, pages);
        decode_all_rows();
        result.started = true;
        run_image_frames();
        result.frames = pc_frame_count();
        result.text = name_table_text(options.text_offset);
        pc_read_published(&result.picture);
        result.hash = picture_hash(result.picture);
        unboot_image();
    }
    pc_shutdown();
    release_image();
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
