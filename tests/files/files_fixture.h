// Where the tests of the saved files start from: the headless PC, a reset Master System with its
// host display, a cartridge of a few pages, and a temporary directory for the files. Keys for
// the windows are queued before the routine under test runs; the BIOS's own keyboard handler
// takes them, as it does while a screen has the program's handler unhooked.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/settings.h"
#include "core/temp_dir.h"
#include "host/front_end.h"
#include "host/pc.h"
#include "input/keyboard.h"
#include "screens/text.h"
#include "video/display.h"
#include "video/ports.h"
#include "video/render.h"
#include "video/vdp.h"

// Set-1 scan codes of the keys the window tests press.
constexpr uint8_t KEY_ESCAPE = 0x01, KEY_Y = 0x15, KEY_N = 0x31, KEY_X = 0x2D, KEY_A = 0x1E,
                  KEY_LEFT_SHIFT = 0x2A;

class files_fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        host_options opts;
        opts.headless = true;
        // A key wait with nothing queued lets time run to this limit and then answers Escape.
        opts.frames = 100;
        pc_init(opts);
        // The machine reset leaves Game Gear ports 2-5 alone: a loaded snapshot must not hand
        // its values on to the tests that follow.
        kept_gg_ports = {gg_port2, gg_port3, gg_port4, gg_port5};
        settings_defaults("corvale");
        run_state = RUN_EMULATE;
        cart_loaded = 0;
        gg_cart = 0;
        gg_mode = 0;
        allocate_machine_memory();
        machine_reset();
        use_cartridge(4);
        display_init();
        decode_all_rows();
        // The program's handler is hooked while the emulation runs; the windows unhook it and
        // give the keys to the BIOS. Hooking once leaves the BIOS handler as the one remembered.
        kbd_hook();
        kbd_unhook();
    }
    void TearDown() override {
        if (get_vector(PC_VECTOR_KEYBOARD) == kbd_interrupt) kbd_unhook();
        display_shutdown();
        for (auto &p : rom_pages)
            p = nullptr;
        rom_page_count = 0;
        free_machine_memory();
        gg_cart = gg_mode = 0;
        run_state = RUN_EMULATE;
        gg_port2 = kept_gg_ports[0];
        gg_port3 = kept_gg_ports[1];
        gg_port4 = kept_gg_ports[2];
        gg_port5 = kept_gg_ports[3];
        pc_shutdown();
    }

    // A cartridge whose every byte of page p is p + 1, paged in as a load would.
    void use_cartridge(int page_count) {
        pages.assign(page_count, std::vector<uint8_t>(ROM_PAGE_SIZE));
        for (int p = 0; p < page_count; ++p) {
            pages[p].assign(ROM_PAGE_SIZE, static_cast<uint8_t>(p + 1));
            rom_pages[p] = pages[p].data();
        }
        for (int p = page_count; p < MAX_ROM_PAGES; ++p)
            rom_pages[p] = nullptr;
        rom_page_count = static_cast<uint16_t>(page_count);
        unsigned span = 1;
        while (span < static_cast<unsigned>(page_count))
            span <<= 1;
        bank_mask = static_cast<uint8_t>(span - 1);
        set_initial_map();
    }

    static uint8_t read(uint16_t address) { return read_bank[address >> 13][address]; }

    // A key pressed and released; shifted keys give the capital letter.
    static void press(uint8_t scan_code, bool shifted = false) {
        if (shifted) pc_key(KEY_LEFT_SHIFT, false, false);
        pc_key(scan_code, false, false);
        pc_key(scan_code, false, true);
        if (shifted) pc_key(KEY_LEFT_SHIFT, false, true);
    }

    // True when a key is still waiting once the program's handler is off vector 9 again.
    static bool key_left_over() {
        if (get_vector(PC_VECTOR_KEYBOARD) == kbd_interrupt) kbd_unhook();
        return bios_key_available();
    }

    void set_work_path(const std::string &path) {
        std::snprintf(work_path, sizeof work_path, "%s", path.c_str());
    }

    // The text the last window left on the menu grid, count characters from column, row.
    static std::string menu_text(int column, int row, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            const uint8_t *entry =
                CSET + CSET_NAME_TABLE + row * 2 * MENU_COLUMNS + 2 * (column + i);
            text += static_cast<char>(entry[0] + 32);
        }
        return text;
    }

    // The names in the temporary directory, sorted.
    std::vector<std::string> files_in_dir() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path("")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::vector<uint8_t>> pages;
    std::array<uint8_t, 4> kept_gg_ports{};
    temp_dir dir;
};
